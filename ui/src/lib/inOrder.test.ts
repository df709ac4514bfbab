import { describe, expect, it } from 'vitest';
import { inOrder } from './inOrder';

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('inOrder', () => {
  it('drops an answer that arrives after a later request was applied, and still returns it', async () => {
    const keep = inOrder();
    const shown: string[] = [];
    const early = deferred<string>();
    const late = deferred<string>();
    const first = keep(early.promise, (v) => shown.push(v));
    const second = keep(late.promise, (v) => shown.push(v));
    late.resolve('novo');
    await second;
    early.resolve('velho');
    expect(await first).toBe('velho');
    expect(shown).toEqual(['novo']);
  });

  it('applies answers that arrive in order, each one', async () => {
    const keep = inOrder();
    const shown: number[] = [];
    await keep(Promise.resolve(1), (v) => shown.push(v));
    await keep(Promise.resolve(2), (v) => shown.push(v));
    expect(shown).toEqual([1, 2]);
  });

  it('leaves the state alone when a request fails', async () => {
    const keep = inOrder();
    const shown: number[] = [];
    await expect(keep(Promise.reject(new Error('falhou')), (v: number) => shown.push(v))).rejects.toThrow('falhou');
    await keep(Promise.resolve(3), (v) => shown.push(v));
    expect(shown).toEqual([3]);
  });
});

import { describe, expect, it } from 'vitest';
import { createAction } from './action';
import { IpcError } from './transport';

describe('action state', () => {
  it('runs an operation and reports success', async () => {
    const action = createAction();
    action.fail('Antes');
    let seenBusy = false;
    const ok = await action.run(async () => {
      seenBusy = action.busy;
    });
    expect(ok).toBe(true);
    expect(seenBusy).toBe(true);
    expect(action.busy).toBe(false);
    expect(action.error).toBeUndefined();
  });

  it('shows the error text of a failure', async () => {
    const action = createAction();
    const ok = await action.run(() => Promise.reject(new IpcError('INVALID_INPUT', 'senha errada')));
    expect(ok).toBe(false);
    expect(action.error).toBe('Senha errada');
    expect(action.busy).toBe(false);
    action.clear();
    expect(action.error).toBeUndefined();
  });

  it('ignores a second run while the first is busy', async () => {
    const action = createAction();
    let release!: () => void;
    const first = action.run(() => new Promise<void>((resolve) => (release = resolve)));
    expect(await action.run(async () => {})).toBe(false);
    release();
    expect(await first).toBe(true);
  });
});

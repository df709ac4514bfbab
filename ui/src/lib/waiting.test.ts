import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WAIT_SHOWN_AFTER_MS, trackWaiting, waiting } from './waiting';

function pending() {
  let resolve!: (value: string) => void;
  let reject!: (reason: Error) => void;
  const promise = new Promise<string>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('waiting', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows a wait only once a call is late, until the last late call settles, answered or refused', async () => {
    const quick = pending();
    const slow = pending();
    const slower = pending();
    const answers = [trackWaiting('list_accounts', quick.promise), trackWaiting('list_transactions', slow.promise)];
    quick.resolve('contas');
    await vi.advanceTimersByTimeAsync(WAIT_SHOWN_AFTER_MS - 1);
    expect(waiting.value).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(waiting.value).toBe(true);
    const third = trackWaiting('get_budget_month', slower.promise);
    third.catch(() => {});
    await vi.advanceTimersByTimeAsync(WAIT_SHOWN_AFTER_MS);
    slow.resolve('lançamentos');
    await vi.advanceTimersByTimeAsync(0);
    expect(waiting.value).toBe(true);
    slower.reject(new Error('o banco de dados não foi inicializado'));
    await vi.advanceTimersByTimeAsync(0);
    expect(waiting.value).toBe(false);
    expect(await Promise.all(answers)).toEqual(['contas', 'lançamentos']);
    await expect(third).rejects.toThrow('o banco de dados não foi inicializado');
  });

  it('does not count the background refreshes nor a restart', async () => {
    for (const command of ['refresh_online', 'refresh_quotes', 'restart_app', 'force_open_database']) {
      trackWaiting(command, pending().promise);
    }
    await vi.advanceTimersByTimeAsync(10 * WAIT_SHOWN_AFTER_MS);
    expect(waiting.value).toBe(false);
  });
});

// Reads that a page starts as it opens, before the parts that show them are drawn (they wait for
// the page's own list): the part that then asks the same read takes the answer already on its
// way instead of asking again, so the page's reads go out together.
const started = new Map<string, Promise<unknown>>();

/** Starts `read` under `key`, unless a read under that key is already waiting to be taken. */
export function startEarly(key: string, read: () => Promise<unknown>): void {
  if (started.has(key)) return;
  const answer = read();
  // A read nobody takes must not count as an unhandled failure; the taker still sees it fail.
  answer.catch(() => undefined);
  started.set(key, answer);
}

/** The answer started under `key`, once (the next asker reads again); else `read()`. */
export function takeEarly<T>(key: string, read: () => Promise<T>): Promise<T> {
  const answer = started.get(key);
  if (!answer) return read();
  started.delete(key);
  return answer as Promise<T>;
}

/** Forgets the reads nobody took (the page closed first), so a later opening reads anew. */
export function dropEarly(keys: readonly string[]): void {
  for (const key of keys) started.delete(key);
}

// Whether the page is waiting for the native side: true while some call sent through `call` has
// gone unanswered for longer than WAIT_SHOWN_AFTER_MS (a command queued behind another that waits
// for the database, a drive that does not answer). The frame shows it, so that a slow answer reads
// as a wait and not as a window that froze. The background refreshes, which run apart and have
// their own indicators, and the calls answered by a restart are not counted.
import { signal } from '@preact/signals';

export const WAIT_SHOWN_AFTER_MS = 700;

export const waiting = signal(false);

const NOT_COUNTED: ReadonlySet<string> = new Set(['refresh_online', 'refresh_quotes', 'restart_app', 'force_open_database']);

let late = 0;

/** Counts `answer` as a wait from WAIT_SHOWN_AFTER_MS on, until it settles; answers it unchanged. */
export function trackWaiting<T>(command: string, answer: Promise<T>): Promise<T> {
  if (NOT_COUNTED.has(command)) return answer;
  let counted = false;
  const timer = setTimeout(() => {
    counted = true;
    late += 1;
    waiting.value = true;
  }, WAIT_SHOWN_AFTER_MS);
  const settle = () => {
    clearTimeout(timer);
    if (!counted) return;
    late -= 1;
    if (late === 0) waiting.value = false;
  };
  answer.then(settle, settle);
  return answer;
}

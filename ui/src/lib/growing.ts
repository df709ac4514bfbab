// A long list drawn in slices: the first slice at once, then one more slice in each following task
// of the browser, so that drawing a month of a thousand entries never holds the window (nor the
// answers it is waiting for) for seconds at a time.
import { useEffect, useState } from 'preact/hooks';

export const FIRST_SLICE = 25;
export const NEXT_SLICE = 40;

interface BackgroundScheduler {
  postTask(fn: () => void, options: { priority: 'background'; signal: AbortSignal }): Promise<void>;
}

/**
 * Runs `fn` in a task of its own after what is waiting now; answers a cancel. Where the browser
 * has a task scheduler, at background priority, so answers, input and drawing go first; elsewhere
 * after a message to itself. Neither is a timer, so a page clock held still does not hold it.
 */
export function inNextTask(fn: () => void): () => void {
  const scheduler = (globalThis as { scheduler?: BackgroundScheduler }).scheduler;
  if (scheduler?.postTask) {
    const stop = new AbortController();
    scheduler.postTask(fn, { priority: 'background', signal: stop.signal }).catch(() => undefined);
    return () => stop.abort();
  }
  const channel = new MessageChannel();
  let live = true;
  channel.port1.onmessage = () => {
    channel.port1.close();
    if (live) fn();
  };
  channel.port2.postMessage(null);
  return () => {
    live = false;
    channel.port1.close();
  };
}

/**
 * How many of `total` rows to draw now. The count grows by a slice per task until every row is
 * drawn; it starts again from the first slice when `view` (what the list shows: its period and
 * filters) changes, and keeps what was drawn when the same view is only read again after a change,
 * so the list never shrinks under the reader.
 */
export function useGrowingCount(total: number, view: string): number {
  const [drawn, setDrawn] = useState({ view, count: FIRST_SLICE });
  const count = drawn.view === view ? drawn.count : FIRST_SLICE;
  useEffect(() => {
    if (count >= total) return undefined;
    return inNextTask(() => setDrawn({ view, count: count + NEXT_SLICE }));
  }, [view, count, total]);
  return Math.min(count, total);
}

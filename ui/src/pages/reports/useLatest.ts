// Loads that follow their inputs: each new start makes the answers of the earlier ones stale, and
// a stale answer is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../../lib/text';

export type Loaded<T> = { state: 'loading' } | { state: 'done'; value: T } | { state: 'failed'; error: string };

/**
 * Runs `load` whenever one of `inputs` changes and answers where it stands. An answer that comes
 * after the inputs changed again is dropped.
 */
export function useLatest<T>(load: () => Promise<T>, inputs: unknown[]): Loaded<T> {
  const [loaded, setLoaded] = useState<Loaded<T>>({ state: 'loading' });
  const generation = useRef(0);
  useEffect(() => {
    const mine = ++generation.current;
    setLoaded({ state: 'loading' });
    load().then(
      (value) => {
        if (mine === generation.current) setLoaded({ state: 'done', value });
      },
      (err) => {
        if (mine === generation.current) setLoaded({ state: 'failed', error: errorText(err) });
      },
    );
  }, inputs);
  return loaded;
}

// Loads that follow their inputs: each new start makes the answers of the earlier ones stale, and
// a stale answer is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../../lib/text';

export type Loaded<T> = { state: 'loading' } | { state: 'done'; value: T } | { state: 'failed'; error: string };

/**
 * Runs `load` whenever one of `inputs` changes and answers where it stands. An answer that comes
 * after the inputs changed again is dropped, and one given for other inputs is never answered as
 * theirs: in the render where the inputs have just changed, before the new load starts, the
 * state is already 'loading' (an earlier answer would otherwise show under the new inputs).
 */
export function useLatest<T>(load: () => Promise<T>, inputs: unknown[]): Loaded<T> {
  const key = JSON.stringify(inputs);
  const [loaded, setLoaded] = useState<{ key: string; result: Loaded<T> }>({ key, result: { state: 'loading' } });
  const generation = useRef(0);
  useEffect(() => {
    const mine = ++generation.current;
    setLoaded({ key, result: { state: 'loading' } });
    load().then(
      (value) => {
        if (mine === generation.current) setLoaded({ key, result: { state: 'done', value } });
      },
      (err) => {
        if (mine === generation.current) setLoaded({ key, result: { state: 'failed', error: errorText(err) } });
      },
    );
  }, inputs);
  return loaded.key === key ? loaded.result : { state: 'loading' };
}

// The stored arrangement's commands, and the state of one of the dashboard's reads: loading,
// its value, or its error text.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../../lib/text';
import { call } from '../../lib/transport';

export const dashboardCommands = {
  layout: () => call<unknown>('get_dashboard_layout'),
  saveLayout: (blocks: string[] | null) => call<unknown>('set_dashboard_layout', { blocks }),
};

export type Read<T> = { state: 'loading' } | { state: 'value'; value: T } | { state: 'error'; error: string };

const LOADING = { state: 'loading' } as const;

/**
 * Runs `run` when `enabled` first becomes true and again whenever `version` changes; an answer to
 * an older run is dropped.
 */
export function useRead<T>(run: () => Promise<T>, version: number, enabled = true): Read<T> {
  const [read, setRead] = useState<Read<T>>(LOADING);
  const asked = useRef(0);
  const ran = useRef<number | null>(null);
  useEffect(() => {
    if (!enabled || ran.current === version) return;
    ran.current = version;
    const mine = ++asked.current;
    run().then(
      (value) => {
        if (mine === asked.current) setRead({ state: 'value', value });
      },
      (err) => {
        if (mine === asked.current) setRead({ state: 'error', error: errorText(err) });
      },
    );
  }, [version, enabled]);
  return read;
}

export function valueOf<T>(read: Read<T>): T | undefined {
  return read.state === 'value' ? read.value : undefined;
}

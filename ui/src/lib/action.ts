// The state of one form or button group while it runs an operation.
import { signal } from '@preact/signals';
import { useMemo } from 'preact/hooks';
import { errorText } from './text';

export interface ActionState {
  /** The text shown, or undefined. */
  readonly error: string | undefined;
  /** True while the operation runs. */
  readonly busy: boolean;
  /** Clears the error, runs `operation`, and answers whether it succeeded. */
  run(operation: () => Promise<unknown>): Promise<boolean>;
  /** Removes the error. */
  clear(): void;
  /** Shows a text of the page's own (a check that failed before anything was sent). */
  fail(text: string): void;
}

export function createAction(): ActionState {
  const error = signal<string | undefined>(undefined);
  const busy = signal(false);
  return {
    get error() {
      return error.value;
    },
    get busy() {
      return busy.value;
    },
    async run(operation) {
      if (busy.peek()) return false;
      error.value = undefined;
      busy.value = true;
      try {
        await operation();
        return true;
      } catch (err) {
        error.value = errorText(err);
        return false;
      } finally {
        busy.value = false;
      }
    },
    clear() {
      error.value = undefined;
    },
    fail(text) {
      error.value = text;
    },
  };
}

/** One action state for the life of a component. */
export function useAction(): ActionState {
  return useMemo(createAction, []);
}

// The working parts every page form shares: its draft and the setters its fields call, the ids of
// its fields, and the sending of what the draft's check accepted.
import { useState } from 'preact/hooks';
import { type ActionState, useAction } from './action';

/** What a draft's check answers: the input to send, or the first refusal. */
export type Checked<T> = { input: T } | { error: string };

/** The keys of `T` whose values are of type `V`. */
type KeysOf<T, V> = { [K in keyof T]: T[K] extends V ? K : never }[keyof T];

/** A form's draft, and a setter of some of its fields. */
export function useDraft<T>(initial: () => T): [T, (patch: Partial<T>) => void] {
  const [draft, setDraft] = useState<T>(initial);
  return [draft, (patch) => setDraft((d) => ({ ...d, ...patch }))];
}

/**
 * Shows the check's refusal (the draft stays), or sends what it accepted and closes the form once
 * that went through. Without `send` (nothing to send it to) an accepted draft is left as it is.
 */
export async function sendChecked<T>(
  action: ActionState,
  checked: Checked<T>,
  send: ((input: T) => Promise<unknown>) | null,
  onClose: () => void,
): Promise<void> {
  if ('error' in checked) {
    action.fail(checked.error);
    return;
  }
  if (send && (await action.run(() => send(checked.input)))) onClose();
}

export interface FormOptions<D, I> {
  /** Prefix of the fields' ids, unique on the page. */
  idPrefix: string;
  initial: D;
  /** Run on submit; its refusal shows under the form. */
  check: (draft: D) => Checked<I>;
  onSubmit: (input: I) => Promise<unknown>;
  onClose: () => void;
}

/**
 * The state of a form over a draft: `text` and `flag` give a field's handler that copies the
 * input's value or check mark into the draft, `id` names a field, and `submit` checks the draft,
 * then sends it and closes the form.
 */
export function useForm<D, I>({ idPrefix, initial, check, onSubmit, onClose }: FormOptions<D, I>) {
  const [draft, setDraft] = useState<D>(initial);
  const action = useAction();
  const set = (patch: Partial<D>) => setDraft((d) => ({ ...d, ...patch }));
  const text = (key: KeysOf<D, string>) => (e: Event) =>
    set({ [key]: (e.currentTarget as HTMLInputElement).value } as Partial<D>);
  const flag = (key: KeysOf<D, boolean>) => (e: Event) =>
    set({ [key]: (e.currentTarget as HTMLInputElement).checked } as Partial<D>);
  const id = (name: string) => `${idPrefix}-${name}`;

  async function submit(e: Event) {
    e.preventDefault();
    await sendChecked(action, check(draft), onSubmit, onClose);
  }

  return { draft, setDraft, set, text, flag, id, action, submit };
}

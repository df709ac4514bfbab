// Pieces shared by the small forms of an invoice and of its installments: the draft, the sending of
// what a check accepted, and the refusal with the buttons under the form.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import type { ActionState } from '../../lib/action';
import type { Checked } from './cardText';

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

/** The refusal, if any, then the buttons: `label` sends the form, `children` stand before "Cancelar". */
export function FormFooter({
  action,
  label,
  onClose,
  children,
}: {
  action: ActionState;
  label: ComponentChildren;
  onClose: () => void;
  children?: ComponentChildren;
}) {
  return (
    <>
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {label}
        </Button>
        {children}
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </>
  );
}

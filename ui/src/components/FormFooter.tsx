// The end of a form: the refusal, if any, and its buttons.
import type { ComponentChildren } from 'preact';
import type { ActionState } from '../lib/action';
import { Button } from './Button';
import { ErrorLine } from './ErrorLine';

/**
 * The refusal, then the buttons (or the buttons, then the refusal, with `errorBelow`): `label`
 * sends the form, disabled while it is busy; `children` stand before "Cancelar".
 */
export function FormFooter({
  action,
  label,
  onClose,
  errorBelow,
  children,
}: {
  action: ActionState;
  label: ComponentChildren;
  onClose: () => void;
  errorBelow?: boolean;
  children?: ComponentChildren;
}) {
  const error = <ErrorLine text={action.error} />;
  return (
    <>
      {!errorBelow && error}
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {label}
        </Button>
        {children}
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
      {errorBelow && error}
    </>
  );
}

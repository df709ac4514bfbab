// The pieces of the category page's forms: the colour picker, the colour dot and the name form
// used to create a category, to add a subcategory and to rename.
import { useMemo, useState } from 'preact/hooks';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Input } from '../../components/Field';
import type { ActionState } from '../../lib/action';
import { COLOR_CHOICES, type CategoryColor, swatch } from '../../lib/palette';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

let pickers = 0;

/** The radio group "Cor": "Sem cor", then the nine colours. */
export function ColorPicker({
  value,
  onChange,
}: {
  value: CategoryColor | null;
  onChange: (color: CategoryColor | null) => void;
}) {
  const name = useMemo(() => `vm-color-${++pickers}`, []);
  const options: { color: CategoryColor | null; label: string }[] = [{ color: null, label: 'Sem cor' }, ...COLOR_CHOICES];
  return (
    <div class="vm-color-picker" role="radiogroup" aria-label="Cor">
      {options.map((option) => (
        <label key={option.label} class="vm-color-option" title={option.label}>
          <input
            type="radio"
            class="vm-color-input"
            name={name}
            aria-label={option.label}
            checked={value === option.color}
            onChange={() => onChange(option.color)}
          />
          <span
            class={option.color ? 'vm-color-swatch' : 'vm-color-swatch vm-color-none'}
            style={option.color ? { background: swatch(option.color) } : undefined}
            aria-hidden="true"
          />
        </label>
      ))}
    </div>
  );
}

/** The category's colour, or an outlined circle without one. */
export function ColorDot({ color }: { color: CategoryColor | null }) {
  return (
    <span
      class={color ? 'vm-category-dot' : 'vm-category-dot vm-category-dot-empty'}
      style={color ? { background: swatch(color) } : undefined}
      aria-hidden="true"
    />
  );
}

/**
 * A name with its colour. `onSubmit` answers whether it succeeded; a form that cannot be
 * cancelled (the new category of a card) empties itself then, the others are closed by their
 * owner. Escape closes a form that can be cancelled.
 */
export function NameForm({
  label,
  submitLabel,
  action,
  initialName = '',
  initialColor = null,
  onSubmit,
  onCancel,
}: {
  label: string;
  submitLabel: string;
  action: ActionState;
  initialName?: string;
  initialColor?: CategoryColor | null;
  onSubmit: (name: string, color: CategoryColor | null) => Promise<boolean>;
  onCancel?: () => void;
}) {
  const [name, setName] = useState(initialName);
  const [color, setColor] = useState<CategoryColor | null>(initialColor);
  const submit = async () => {
    if ((await onSubmit(name, color)) && !onCancel) {
      setName('');
      setColor(null);
    }
  };
  return (
    <form
      class="vm-category-form"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div class="vm-category-form-line">
        <Input
          aria-label={label}
          placeholder={label}
          maxLength={60}
          value={name}
          autoFocus={onCancel !== undefined}
          onInput={(event) => setName(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Escape' && onCancel) {
              event.preventDefault();
              onCancel();
            }
          }}
        />
        <Button type="submit" size="sm" disabled={action.busy}>
          {submitLabel}
        </Button>
        {onCancel && (
          <Button variant="ghost" size="sm" onClick={onCancel}>
            Cancelar
          </Button>
        )}
      </div>
      <ColorPicker value={color} onChange={setColor} />
      <ErrorLine text={action.error} />
    </form>
  );
}

/** An inline question with its confirming button and "Cancelar" (or another way back). */
export function Question({
  text,
  confirm,
  danger,
  back = 'Cancelar',
  busy,
  onConfirm,
  onBack,
}: {
  text: string;
  confirm: string;
  danger?: boolean;
  back?: string;
  busy: boolean;
  onConfirm: () => void;
  onBack: () => void;
}) {
  return (
    <OpenedQuestion class="vm-category-question" role="group" aria-label={text}>
      <span class="vm-category-question-text">{text}</span>
      <Button size="sm" class={danger ? 'vm-btn-danger' : undefined} disabled={busy} onClick={onConfirm}>
        {confirm}
      </Button>
      <Button class={WAY_BACK} variant="ghost" size="sm" onClick={onBack}>
        {back}
      </Button>
    </OpenedQuestion>
  );
}

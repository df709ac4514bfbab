// The number of installments of a card purchase: "À vista" for 1, then "2x" up to "48x".
import { Field, Select } from '../../components/Field';
import { MAX_INSTALLMENTS, installmentsLabel } from './purchaseDraft';

const COUNTS = Array.from({ length: MAX_INSTALLMENTS }, (_, i) => i + 1);

interface InstallmentPickerProps {
  id: string;
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
}

export function InstallmentPicker({ id, value, disabled, onChange }: InstallmentPickerProps) {
  return (
    <Field label="Parcelas" id={id}>
      <Select id={id} value={value} disabled={disabled} onChange={(e) => onChange((e.currentTarget as HTMLSelectElement).value)}>
        {COUNTS.map((n) => (
          <option key={n} value={String(n)}>
            {installmentsLabel(n)}
          </option>
        ))}
      </Select>
    </Field>
  );
}

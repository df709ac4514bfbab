// The choice of one of the family's members, for a field such as "Responsável" or "Titular".
import { Field, Select } from './Field';

interface MemberSelectProps {
  id: string;
  label: string;
  /** The first option, meaning no one. */
  none: string;
  members: { userId: string; name: string }[];
  value: string;
  onChange: (e: Event) => void;
}

export function MemberSelect({ id, label, none, members, value, onChange }: MemberSelectProps) {
  return (
    <Field label={label} id={id} optional>
      <Select id={id} value={value} onChange={onChange}>
        <option value="">{none}</option>
        {members.map((m) => (
          <option key={m.userId} value={m.userId}>
            {m.name}
          </option>
        ))}
      </Select>
    </Field>
  );
}

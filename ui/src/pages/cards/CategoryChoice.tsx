// The category of a purchase, or its parts among categories, and its responsible member: shared by
// the new-purchase form and the edit of a purchase.
import { Split } from 'lucide-preact';
import { Button } from '../../components/Button';
import { Field, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { family } from '../../stores/family';
import { SplitsEditor } from '../entries/SplitsEditor';
import type { SplitDraft } from '../entries/entryDraft';

interface CategoryChoiceProps {
  idPrefix: string;
  /** The amount the parts must add up to, as money text. */
  total: string;
  categoryId: string;
  splits: SplitDraft[];
  options: { id: string; label: string }[];
  responsibleUserId: string;
  onChange: (patch: { categoryId?: string; splits?: SplitDraft[]; responsibleUserId?: string }) => void;
}

export function CategoryChoice({ idPrefix, total, categoryId, splits, options, responsibleUserId, onChange }: CategoryChoiceProps) {
  const id = (name: string) => `${idPrefix}-${name}`;
  const members = family.value?.members ?? [];
  const split = splits.length > 0;
  return (
    <>
      {split ? (
        <div class="vm-field">
          <span class="vm-label">Categoria</span>
          <p class="vm-entry-split-note">
            Dividida em {splits.length} partes{' '}
            <Button size="sm" variant="ghost" onClick={() => onChange({ categoryId: splits[0]?.categoryId || categoryId, splits: [] })}>
              Usar uma categoria só
            </Button>
          </p>
        </div>
      ) : (
        <Field label="Categoria" id={id('category')}>
          <Select id={id('category')} value={categoryId} onChange={(e) => onChange({ categoryId: (e.currentTarget as HTMLSelectElement).value })}>
            <option value="">Escolha…</option>
            {options.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </Select>
          <button
            type="button"
            class="vm-entry-link"
            onClick={() =>
              onChange({
                categoryId: '',
                splits: [
                  { categoryId, amount: total },
                  { categoryId: '', amount: '' },
                ],
              })
            }
          >
            <Split size={13} aria-hidden="true" /> Dividir entre categorias
          </button>
        </Field>
      )}
      <div {...familyOnly}>
        <Field label="Responsável" id={id('responsible')} optional>
          <Select
            id={id('responsible')}
            value={responsibleUserId}
            onChange={(e) => onChange({ responsibleUserId: (e.currentTarget as HTMLSelectElement).value })}
          >
            <option value="">Ninguém em especial</option>
            {members.map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </Select>
        </Field>
      </div>
      {split && (
        <div class="vm-entry-wide">
          <SplitsEditor idPrefix={idPrefix} total={total} parts={splits} options={options} onChange={(parts) => onChange({ splits: parts })} />
        </div>
      )}
    </>
  );
}

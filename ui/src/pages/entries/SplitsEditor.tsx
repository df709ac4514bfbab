// The parts of an amount split among categories: one line per part, a button for one more (up
// to ten) and the line of what is left to distribute.
import { Plus, Trash2 } from 'lucide-preact';
import { Button } from '../../components/Button';
import { MoneyInput, Select } from '../../components/Field';
import { MONEY } from '../../components/markers';
import { formatMoney } from '../../lib/format';
import { MAX_SPLITS, type SplitDraft, splitRemainder } from './entryDraft';

interface SplitsEditorProps {
  idPrefix: string;
  total: string;
  parts: SplitDraft[];
  options: { id: string; label: string }[];
  onChange: (parts: SplitDraft[]) => void;
}

export function SplitsEditor({ idPrefix, total, parts, options, onChange }: SplitsEditorProps) {
  const rest = splitRemainder(total, parts);
  const set = (i: number, change: Partial<SplitDraft>) => onChange(parts.map((p, j) => (j === i ? { ...p, ...change } : p)));
  return (
    <fieldset class="vm-splits">
      <legend class="vm-label">Divisão entre categorias</legend>
      {parts.map((part, i) => (
        <div class="vm-splits-line" key={i}>
          <Select
            id={`${idPrefix}-split-${i}`}
            aria-label={`Categoria da parte ${i + 1}`}
            value={part.categoryId}
            onChange={(e) => set(i, { categoryId: (e.currentTarget as HTMLSelectElement).value })}
          >
            <option value="">Escolha…</option>
            {options.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </Select>
          <MoneyInput
            aria-label={`Valor da parte ${i + 1}`}
            value={part.amount}
            onInput={(e) => set(i, { amount: (e.currentTarget as HTMLInputElement).value })}
          />
          <Button
            size="icon"
            variant="ghost"
            aria-label={`Remover a parte ${i + 1}`}
            title={`Remover a parte ${i + 1}`}
            disabled={parts.length <= 2}
            onClick={() => onChange(parts.filter((_, j) => j !== i))}
          >
            <Trash2 size={15} aria-hidden="true" />
          </Button>
        </div>
      ))}
      <div class="vm-splits-foot">
        <Button
          size="sm"
          variant="outline"
          disabled={parts.length >= MAX_SPLITS}
          onClick={() => onChange([...parts, { categoryId: '', amount: rest !== undefined && rest > 0 ? formatMoney(rest, { symbol: false }) : '' }])}
        >
          <Plus size={15} aria-hidden="true" /> Mais uma parte
        </Button>
        {rest !== undefined &&
          (rest === 0 ? (
            <span class="vm-income">As partes fecham com o valor.</span>
          ) : rest > 0 ? (
            <span>
              Falta distribuir <span class={MONEY}>{formatMoney(rest)}</span>.
            </span>
          ) : (
            <span class="vm-expense">
              As partes passam do valor em <span class={MONEY}>{formatMoney(-rest)}</span>.
            </span>
          ))}
      </div>
    </fieldset>
  );
}

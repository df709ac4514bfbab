// A seasonal expense: what it is, its category, amount and month, and the years it covers.
import { useState } from 'preact/hooks';
import type { SeasonalInput, SeasonalItem } from '../../api/budgets';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { useAction } from '../../lib/action';
import { parseMoney } from '../../lib/format';
import { categories, compareNames } from '../../stores/categories';
import { MONTH_NAMES, plain } from './yearText';

interface SeasonalFormProps {
  year: number;
  item: SeasonalItem | null;
  onSave: (input: SeasonalInput) => Promise<unknown>;
  onClose: () => void;
}

const YEAR = /^\d{4}$/;

export function SeasonalForm({ year, item, onSave, onClose }: SeasonalFormProps) {
  const [description, setDescription] = useState(item?.description ?? '');
  const [categoryId, setCategoryId] = useState(item?.categoryId ?? '');
  const [amount, setAmount] = useState(item ? plain(item.amount) : '');
  const [month, setMonth] = useState(String(item?.month ?? 1));
  const [start, setStart] = useState(String(item?.startYear ?? year));
  const [end, setEnd] = useState(item?.endYear != null ? String(item.endYear) : '');
  const action = useAction();

  const choices = (categories.value ?? [])
    .filter((c) => c.kind === 'expense' && c.parentId === null && (c.active || c.id === item?.categoryId))
    .sort((a, b) => compareNames(a.name, b.name));

  const submit = async (event: Event) => {
    event.preventDefault();
    if (description.trim() === '') return action.fail('Dê um nome, por exemplo IPVA.');
    if (!categoryId) return action.fail('Escolha a categoria.');
    const value = parseMoney(amount);
    if (value === undefined || value <= 0) return action.fail('Informe o valor em reais.');
    if (!YEAR.test(start.trim()) || (end.trim() !== '' && !YEAR.test(end.trim()))) {
      return action.fail('Informe os anos com 4 dígitos.');
    }
    await action.run(() =>
      onSave({
        description: description.trim(),
        categoryId,
        amount: value,
        month: Number(month),
        startYear: Number(start.trim()),
        endYear: end.trim() === '' ? null : Number(end.trim()),
      }),
    );
  };

  return (
    <form class="vm-budget-form" aria-label={item ? `Editar ${item.description}` : 'Novo gasto sazonal'} onSubmit={submit} noValidate>
      <div class="vm-budget-seasonal-fields">
        <Field label="O quê" id="sazonal-descricao">
          <Input
            id="sazonal-descricao"
            placeholder="IPVA"
            maxLength={60}
            autoFocus
            value={description}
            onInput={(e) => setDescription(e.currentTarget.value)}
          />
        </Field>
        <Field label="Categoria" id="sazonal-categoria">
          <Select id="sazonal-categoria" value={categoryId} onChange={(e) => setCategoryId(e.currentTarget.value)}>
            <option value="">Escolha…</option>
            {choices.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Valor (R$)" id="sazonal-valor">
          <MoneyInput id="sazonal-valor" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
        </Field>
        <Field label="Mês" id="sazonal-mes">
          <Select id="sazonal-mes" value={month} onChange={(e) => setMonth(e.currentTarget.value)}>
            {MONTH_NAMES.map((n, i) => (
              <option key={n} value={String(i + 1)}>
                {n}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="A partir de" id="sazonal-inicio">
          <Input id="sazonal-inicio" inputMode="numeric" value={start} onInput={(e) => setStart(e.currentTarget.value)} />
        </Field>
        <Field label="Até" id="sazonal-fim" optional>
          <Input id="sazonal-fim" inputMode="numeric" placeholder="todo ano" value={end} onInput={(e) => setEnd(e.currentTarget.value)} />
        </Field>
      </div>
      <ErrorLine text={action.error} />
      <div class="vm-budget-form-buttons">
        <Button type="submit" size="sm" disabled={action.busy}>
          {item ? 'Salvar' : 'Adicionar'}
        </Button>
        <Button size="sm" variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </form>
  );
}

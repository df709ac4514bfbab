// The twelve monthly budgets of one category, with the quick fills and the running total.
import { useState } from 'preact/hooks';
import type { BudgetYearLine } from '../../api/budgets';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { MoneyInput } from '../../components/Field';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney, parseMoney } from '../../lib/format';
import { monthHeading } from '../../lib/periods';
import { MONTH_NAMES, averageOf, divideFill, fieldsTotal, plain, readYear, repeatFill } from './yearText';

interface YearFormProps {
  year: number;
  name: string;
  /** The category's line, or null for a category without one yet. */
  line: BudgetYearLine | null;
  onSave: (amounts: (number | null)[]) => Promise<unknown>;
  onClose: () => void;
}

const QUICK_MESSAGE = 'Informe um valor em reais, por exemplo 1.200,00.';

export function YearForm({ year, name, line, onSave, onClose }: YearFormProps) {
  const [fields, setFields] = useState<string[]>(() =>
    Array.from({ length: 12 }, (_, i) => {
      const b = line?.months[i]?.budgeted;
      return b === null || b === undefined ? '' : plain(b);
    }),
  );
  const [quick, setQuick] = useState('');
  const action = useAction();
  const lastYear = line?.lastYearSpent ?? 0;

  const fill = (make: (value: number) => string[]) => {
    const value = parseMoney(quick);
    if (value === undefined || value < 0) return action.fail(QUICK_MESSAGE);
    action.clear();
    setFields(make(value));
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    const read = readYear(fields);
    if ('error' in read) return action.fail(read.error);
    await action.run(() => onSave(read.amounts));
  };

  return (
    <form class="vm-budget-form vm-budget-year-form" aria-label={`Orçamento de ${name} em ${year}`} onSubmit={submit} noValidate>
      <p class="vm-budget-name">
        {name} em {year} · total <span class={MONEY}>{formatMoney(fieldsTotal(fields))}</span>
      </p>
      <div class="vm-budget-quick">
        <label class="vm-label" for="orcamento-ano-valor">
          Valor
        </label>
        <MoneyInput id="orcamento-ano-valor" value={quick} onInput={(e) => setQuick(e.currentTarget.value)} />
        <Button size="sm" variant="outline" onClick={() => fill(repeatFill)}>
          Repetir em todos os meses
        </Button>
        <Button size="sm" variant="outline" onClick={() => fill(divideFill)}>
          Dividir o valor anual por 12
        </Button>
        {lastYear > 0 && (
          <Button
            size="sm"
            variant="outline"
            onClick={() => {
              action.clear();
              setFields(repeatFill(averageOf(lastYear)));
            }}
          >
            <span>
              Média de {year - 1} (<span class={MONEY}>{formatMoney(averageOf(lastYear))}</span>/mês)
            </span>
          </Button>
        )}
      </div>
      <div class="vm-budget-months">
        {fields.map((text, i) => (
          <div key={i} class="vm-field">
            <label class="vm-label" for={`orcamento-mes-${i + 1}`}>
              {monthHeading(i + 1)}
            </label>
            <MoneyInput
              id={`orcamento-mes-${i + 1}`}
              aria-label={`Orçado de ${name} em ${MONTH_NAMES[i]}`}
              value={text}
              onInput={(e) => {
                const next = [...fields];
                next[i] = e.currentTarget.value;
                setFields(next);
              }}
            />
          </div>
        ))}
      </div>
      <p class="vm-hint">Mês em branco fica sem orçamento. Os sazonais entram por cima, no mês deles.</p>
      <ErrorLine text={action.error} />
      <div class="vm-budget-form-buttons">
        <Button type="submit" size="sm" disabled={action.busy}>
          Salvar o ano
        </Button>
        <Button size="sm" variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </form>
  );
}

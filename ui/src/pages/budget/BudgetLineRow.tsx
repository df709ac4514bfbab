// One budgeted category of the month: status, bar, the sentence of spending and what is left;
// changing the amount and the removal question replace its head one at a time.
import { useState } from 'preact/hooks';
import { Pencil, Trash2 } from 'lucide-preact';
import type { BudgetLine } from '../../api/budgets';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { MoneyInput } from '../../components/Field';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney } from '../../lib/format';
import * as budget from '../../stores/budget';
import { ColorDot } from '../settings/CategoryForms';
import { BudgetBar } from './BudgetBar';
import { AMOUNT_MESSAGE, STATUS_CLASS, readBudget, spendingSentence, statusText } from './budgetText';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

type LineState = 'viewing' | 'editing' | 'removing';

export function BudgetLineRow({ line: l }: { line: BudgetLine }) {
  const [state, setState] = useState<LineState>('viewing');
  const [amount, setAmount] = useState('');
  const action = useAction();
  const to = (next: LineState) => {
    action.clear();
    setState(next);
  };
  const name = l.categoryName;
  const tone = STATUS_CLASS[l.status];

  const save = async (event: Event) => {
    event.preventDefault();
    const value = readBudget(amount);
    if (value === undefined) return action.fail(AMOUNT_MESSAGE);
    if (await action.run(() => budget.set(l.categoryId, value))) setState('viewing');
  };

  return (
    <li class="vm-budget-line">
      <div class="vm-budget-line-head">
        <ColorDot color={l.color} />
        <span class="vm-budget-name">
          {name}
          {!l.categoryActive && ' (arquivada)'}
        </span>
        <span class={`vm-budget-status ${tone}`}>{statusText(l.status, l.usedPercent)}</span>
        {state === 'viewing' && (
          <span class="vm-budget-icons">
            <Button
              size="icon"
              variant="ghost"
              title="Alterar valor"
              aria-label={`Alterar o orçado de ${name}`}
              onClick={() => {
                setAmount(formatMoney(l.budgeted, { symbol: false }));
                to('editing');
              }}
            >
              <Pencil size={15} aria-hidden="true" />
            </Button>
            {l.hasBudget && (
              <Button
                size="icon"
                variant="ghost"
                title="Remover do mês"
                aria-label={`Remover o orçamento de ${name}`}
                onClick={() => to('removing')}
              >
                <Trash2 size={15} aria-hidden="true" />
              </Button>
            )}
          </span>
        )}
      </div>
      {state === 'editing' && (
        <form class="vm-budget-edit" aria-label={`Alterar o orçado de ${name}`} onSubmit={save} noValidate>
          <MoneyInput aria-label={`Orçado de ${name}`} value={amount} autoFocus onInput={(e) => setAmount(e.currentTarget.value)} />
          <Button type="submit" size="sm" disabled={action.busy}>
            Salvar
          </Button>
          <Button size="sm" variant="outline" onClick={() => to('viewing')}>
            Cancelar
          </Button>
        </form>
      )}
      {state === 'removing' && (
        <OpenedQuestion class="vm-budget-edit" role="group" aria-label={`Remover o orçamento de ${name}?`}>
          <span class="vm-budget-question">Remover o orçamento de {name} neste mês? O gasto continua registrado.</span>
          <Button
            size="sm"
            class="vm-btn-danger"
            disabled={action.busy}
            onClick={async () => {
              if (await action.run(() => budget.remove(l.categoryId))) setState('viewing');
            }}
          >
            Remover
          </Button>
          <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => to('viewing')}>
            Cancelar
          </Button>
        </OpenedQuestion>
      )}
      <BudgetBar percent={l.usedPercent} status={l.status} label={`Gasto de ${name}`} />
      <div class="vm-budget-line-foot">
        <span class="vm-budget-spent">
          {spendingSentence(l).map((p, i) =>
            typeof p === 'string' ? (
              p
            ) : (
              <span key={i} class={MONEY}>
                {formatMoney(p.money)}
              </span>
            ),
          )}
        </span>
        <span class={`vm-budget-left ${tone}`}>
          {l.remaining >= 0 ? 'Restam ' : 'Passou '}
          <span class={MONEY}>{formatMoney(Math.abs(l.remaining))}</span>
        </span>
      </div>
      <ErrorLine text={action.error} />
    </li>
  );
}

// The month view of the budget: the summary, the budgeted categories with their forms, and the
// spending without a budget.
import { useState } from 'preact/hooks';
import { Copy, Plus, Tags, Wallet } from 'lucide-preact';
import type { BudgetMonthView } from '../../api/budgets';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, MoneyInput, Select } from '../../components/Field';
import { Money } from '../../components/Money';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { addMonthsToMonth } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import * as budget from '../../stores/budget';
import { categories } from '../../stores/categories';
import { ColorDot } from '../settings/CategoryForms';
import { BudgetBar } from './BudgetBar';
import { BudgetLineRow } from './BudgetLineRow';
import { AMOUNT_MESSAGE, budgetable, monthInSentence, monthKey, readBudget } from './budgetText';
import { OpenedForm } from '../../components/Opened';

function Figure({ label, value }: { label: string; value: number }) {
  return (
    <div class="vm-budget-figure">
      <span class="vm-budget-figure-label">{label}</span>
      <Money value={value} />
    </div>
  );
}

export function MonthView({ view }: { view: BudgetMonthView }) {
  const key = monthKey(view.year, view.month);
  const label = monthInSentence(key);
  const previous = monthInSentence(addMonthsToMonth(key, -1));
  const [adding, setAdding] = useState<{ categoryId: string } | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const action = useAction();
  const open = budgetable(categories.value ?? [], view.lines);
  const openIds = new Set(open.map((c) => c.id));

  const copy = () =>
    action.run(async () => {
      setCopied(null);
      const n = await budget.copyPrevious();
      setCopied(
        n === 0
          ? `Nada para copiar: ${previous} não tem orçamento para categorias que ainda não estão orçadas aqui.`
          : `${n} orçamentos copiados de ${previous}.`,
      );
    });

  return (
    <div class="vm-budget-column">
      <Card>
        <CardHeader>
          <CardTitle class="vm-title-icon">
            <Wallet size={18} aria-hidden="true" /> Total orçado em {label}
          </CardTitle>
        </CardHeader>
        <CardContent class="vm-budget-summary">
          <p class="vm-budget-total">
            <Money value={view.totalBudgeted} />
          </p>
          {view.totalAvailable !== view.totalBudgeted && (
            <p class="vm-budget-available">
              Com as sobras e estouros dos meses anteriores, dá para gastar{' '}
              <span class={MONEY}>{formatMoney(view.totalAvailable)}</span>.
            </p>
          )}
          {view.lines.length > 0 && <BudgetBar percent={view.totalUsedPercent} status={view.totalStatus} label="Gasto total do mês" />}
          <div class="vm-budget-figures">
            <Figure label="Gasto" value={view.totalSpent} />
            <Figure label="Restante" value={view.totalRemaining} />
            <Figure label="Previsto" value={view.totalPending} />
            <Figure label="Sem orçamento" value={view.unbudgetedTotal} />
          </div>
          <p class="vm-hint">
            Gasto = despesas confirmadas do mês, inclusive compras no cartão pela data da compra. Previstos ficam à parte;
            transferências e pagamentos de fatura não contam.
          </p>
        </CardContent>
      </Card>

      <Card>
        <CardHeader class="vm-card-header-row vm-budget-head">
          <CardTitle class="vm-title-icon">
            <Tags size={18} aria-hidden="true" /> Categorias orçadas
          </CardTitle>
          <div class="vm-budget-actions">
            <Button size="sm" variant="outline" disabled={action.busy} onClick={copy}>
              <Copy size={15} aria-hidden="true" /> Copiar de {previous}
            </Button>
            {!adding && (
              <Button
                size="sm"
                onClick={() => {
                  action.clear();
                  setAdding({ categoryId: '' });
                }}
              >
                <Plus size={15} aria-hidden="true" /> Adicionar orçamento
              </Button>
            )}
          </div>
        </CardHeader>
        <CardContent>
          {copied && (
            <p class="vm-budget-message" role="status">
              {copied}
            </p>
          )}
          <ErrorLine text={action.error} />
          {adding && (
            <AddForm
              key={adding.categoryId}
              initial={adding.categoryId}
              choices={open}
              onClose={() => setAdding(null)}
            />
          )}
          {view.lines.length > 0 ? (
            <ul class="vm-budget-lines" aria-label="Categorias orçadas">
              {view.lines.map((l) => (
                <BudgetLineRow key={l.categoryId} line={l} />
              ))}
            </ul>
          ) : (
            !adding && (
              <p class="vm-muted">
                Nenhum orçamento neste mês. Adicione um por categoria ou copie de {previous}.
              </p>
            )
          )}
        </CardContent>
      </Card>

      {view.unbudgeted.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle>Gastos sem orçamento</CardTitle>
            <CardDescription>Categorias com despesas confirmadas neste mês e nenhum valor planejado.</CardDescription>
          </CardHeader>
          <CardContent>
            <ul class="vm-budget-unbudgeted" aria-label="Gastos sem orçamento">
              {view.unbudgeted.map((u) => (
                <li key={u.categoryId ?? ''} class="vm-budget-unbudgeted-row">
                  <ColorDot color={u.color} />
                  <span class="vm-budget-name">{u.categoryName}</span>
                  {u.pending > 0 && (
                    <span class="vm-muted vm-budget-small">
                      previsto <span class={MONEY}>{formatMoney(u.pending)}</span>
                    </span>
                  )}
                  <span class={`${MONEY} vm-budget-amount`}>{formatMoney(u.spent)}</span>
                  {u.categoryId !== null && openIds.has(u.categoryId) && (
                    <Button
                      size="sm"
                      variant="outline"
                      aria-label={`Orçar ${u.categoryName}`}
                      onClick={() => {
                        action.clear();
                        setAdding({ categoryId: u.categoryId! });
                      }}
                    >
                      Orçar
                    </Button>
                  )}
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}
    </div>
  );
}

function AddForm({ initial, choices, onClose }: { initial: string; choices: { id: string; name: string }[]; onClose: () => void }) {
  const [categoryId, setCategoryId] = useState(initial);
  const [amount, setAmount] = useState('');
  const action = useAction();

  if (choices.length === 0) {
    return (
      <div class="vm-budget-form">
        <p>Todas as categorias de despesa ativas já têm orçamento neste mês.</p>
        <div class="vm-budget-form-buttons">
          <Button size="sm" variant="outline" onClick={onClose}>
            Fechar
          </Button>
        </div>
      </div>
    );
  }

  const submit = async (event: Event) => {
    event.preventDefault();
    if (!categoryId) return action.fail('Escolha a categoria.');
    const value = readBudget(amount);
    if (value === undefined) return action.fail(AMOUNT_MESSAGE);
    if (await action.run(() => budget.set(categoryId, value))) {
      setAmount('');
      onClose();
    }
  };

  return (
    <OpenedForm class="vm-budget-form" aria-label="Adicionar orçamento" onSubmit={submit} noValidate>
      <div class="vm-budget-form-fields">
        <Field label="Categoria" id="orcamento-categoria">
          <Select id="orcamento-categoria" value={categoryId} onChange={(e) => setCategoryId(e.currentTarget.value)}>
            <option value="">Escolha…</option>
            {choices.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Valor (R$)" id="orcamento-valor">
          <MoneyInput id="orcamento-valor" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
        </Field>
      </div>
      <ErrorLine text={action.error} />
      <div class="vm-budget-form-buttons">
        <Button type="submit" size="sm" disabled={action.busy}>
          Orçar
        </Button>
        <Button size="sm" variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
      <p class="vm-hint">
        O orçamento é da categoria principal e já inclui o gasto das subcategorias. Para a sobra de um mês passar para o
        outro, ligue "Acumular a sobra" na categoria (Configurações → Categorias).
      </p>
    </OpenedForm>
  );
}

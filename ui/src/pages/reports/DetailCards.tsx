// The cards of the period beside the categories: the comparison with the previous period, the
// tags, the split by member and by account or card, and the largest expenses.
import type { CategoryReport, ExpenseRow, ExpenseSplit, TagTotals } from '../../api/reports';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { Money } from '../../components/Money';
import { ShareBar } from '../../components/charts';
import { familyOnly } from '../../components/markers';
import { formatDate } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import type { Period } from '../../lib/periods';
import { href } from '../../lib/router';
import { changeLabel, changeTone, comparisonRows } from './comparison';
import { categoryKey } from './CategoryCard';

export function ComparisonCard({ current, previous, previousPeriod }: { current: CategoryReport; previous: CategoryReport; previousPeriod: Period }) {
  const rows = comparisonRows(current.categories, previous.categories);
  const totalLabel = changeLabel(current.total, previous.total);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Comparado com o período anterior</CardTitle>
        <CardDescription>
          Despesas de {formatDate(previousPeriod.from)} a {formatDate(previousPeriod.to)}:{' '}
          <span class="vm-money">{formatMoney(previous.total)}</span> → <span class="vm-money">{formatMoney(current.total)}</span> (
          {totalLabel}).
        </CardDescription>
      </CardHeader>
      <CardContent>
        {rows.length === 0 ? (
          <p class="vm-muted">Sem despesas nos dois períodos.</p>
        ) : (
          <div class="vm-table-scroll">
            <table class="vm-table">
              <thead>
                <tr>
                  <th scope="col">Categoria</th>
                  <th scope="col" class="vm-num">Antes</th>
                  <th scope="col" class="vm-num">Agora</th>
                  <th scope="col" class="vm-num vm-key-col">Variação</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={categoryKey(r)}>
                    <th scope="row">{r.name}</th>
                    <td class="vm-num">
                      <Money value={r.previous} />
                    </td>
                    <td class="vm-num">
                      <Money value={r.current} />
                    </td>
                    <td class={`vm-num vm-key-col ${changeTone(r.current, r.previous)}`}>{changeLabel(r.current, r.previous)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

export function TagCard({ tags }: { tags: TagTotals[] }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Por tag</CardTitle>
        <CardDescription>
          Receitas e despesas confirmadas com cada tag, pelo valor inteiro do lançamento (um lançamento com duas tags conta nas duas).
        </CardDescription>
      </CardHeader>
      <CardContent>
        {tags.length === 0 ? (
          <p class="vm-muted">Nenhum lançamento com tag neste período.</p>
        ) : (
          <div class="vm-table-scroll">
            <table class="vm-table">
              <thead>
                <tr>
                  <th scope="col">Tag</th>
                  <th scope="col" class="vm-num">Lançamentos</th>
                  <th scope="col" class="vm-num">Receitas</th>
                  <th scope="col" class="vm-num">Despesas</th>
                </tr>
              </thead>
              <tbody>
                {tags.map((t) => (
                  <tr key={t.id}>
                    <th scope="row">
                      <a class="vm-link" href={href(`/lancamentos?tag=${encodeURIComponent(t.id)}`)}>
                        #{t.name}
                      </a>
                    </th>
                    <td class="vm-num">{t.count}</td>
                    <td class="vm-num">
                      <Money value={t.income} />
                    </td>
                    <td class="vm-num">
                      <Money value={t.expense} />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

interface ShareRow {
  key: string;
  name: string;
  count: number;
  amount: number;
  shareBp: number;
}

function ShareTable({ heading, rows }: { heading: string; rows: ShareRow[] }) {
  return (
    <div class="vm-table-scroll">
      <table class="vm-table">
        <thead>
          <tr>
            <th scope="col">{heading}</th>
            <th scope="col" class="vm-num">Valor</th>
            <th scope="col" class="vm-num">%</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.key}>
              <th scope="row">
                {r.name} <span class="vm-muted">({r.count})</span>
                <ShareBar shareBp={r.shareBp} color="var(--vm-expense)" />
              </th>
              <td class="vm-num">
                <Money value={r.amount} />
              </td>
              <td class="vm-num">{formatPercentBp(r.shareBp)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function SplitCard({ split }: { split: ExpenseSplit }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Despesas por responsável e forma de pagamento</CardTitle>
        <CardDescription>Compras no cartão aparecem no cartão; pagamentos de fatura não contam de novo.</CardDescription>
      </CardHeader>
      <CardContent>
        {split.total === 0 ? (
          <p class="vm-muted">Nenhuma despesa confirmada neste período.</p>
        ) : (
          <div class="vm-report-pair">
            <div {...familyOnly}>
              <ShareTable
                heading="Responsável"
                rows={split.byResponsible.map((r) => ({ ...r, key: r.userId ?? '-' }))}
              />
            </div>
            <ShareTable
              heading="Conta ou cartão"
              rows={split.byPayment.map((p) => ({
                ...p,
                key: `${p.kind}:${p.id}`,
                name: p.kind === 'card' ? `${p.name} (cartão)` : p.name,
              }))}
            />
          </div>
        )}
      </CardContent>
    </Card>
  );
}

export function TopExpensesCard({ rows }: { rows: ExpenseRow[] }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Maiores gastos</CardTitle>
        <CardDescription>As 10 maiores despesas confirmadas do período.</CardDescription>
      </CardHeader>
      <CardContent>
        {rows.length === 0 ? (
          <p class="vm-muted">Nenhuma despesa confirmada neste período.</p>
        ) : (
          <div class="vm-table-scroll">
            <table class="vm-table">
              <thead>
                <tr>
                  <th scope="col">Data</th>
                  <th scope="col">Descrição</th>
                  <th scope="col">Categoria</th>
                  <th scope="col">Conta ou cartão</th>
                  <th scope="col" class="vm-num">Valor</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r, i) => (
                  <tr key={`${r.id}:${i}`}>
                    <td class="vm-nowrap">{formatDate(r.date)}</td>
                    <th scope="row" class="vm-report-description">{r.description}</th>
                    <td>{r.categoryName ?? 'Sem categoria'}</td>
                    <td>{r.paymentKind === 'card' ? `${r.paymentName} (cartão)` : r.paymentName}</td>
                    <td class="vm-num">
                      <Money value={r.amount} />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

// The month-by-month cards: income and expenses per month, and the evolution of the balance.
import type { BalancePoint, MonthlyTotals } from '../../api/reports';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { Money } from '../../components/Money';
import { AreaChart } from '../../components/charts';
import { IncomeExpenseChart } from '../../components/charts/IncomeExpenseChart';
import { formatDate, monthLabel } from '../../lib/dates';
import { formatPercentBp } from '../../lib/format';
import { shortMonthLabel, yearMonthText } from '../../lib/periods';

export function CashFlowCard({ flow }: { flow: MonthlyTotals }) {
  const empty = flow.totalIncome === 0 && flow.totalExpense === 0;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Receitas × despesas por mês</CardTitle>
        <CardDescription>Taxa de poupança = resultado ÷ receita. No período: {formatPercentBp(flow.savingsRateBp)}.</CardDescription>
      </CardHeader>
      <CardContent class="vm-report-stack">
        {empty ? (
          <p class="vm-muted">Nenhuma receita ou despesa confirmada nestes meses.</p>
        ) : (
          <IncomeExpenseChart
            months={flow.months.map((m) => ({
              label: shortMonthLabel(m),
              title: monthLabel(yearMonthText(m)),
              income: m.income,
              expense: m.expense,
              net: m.net,
            }))}
          />
        )}
        <div class="vm-table-scroll">
          <table class="vm-table">
            <thead>
              <tr>
                <th scope="col">Mês</th>
                <th scope="col" class="vm-num">Receitas</th>
                <th scope="col" class="vm-num">Despesas</th>
                <th scope="col" class="vm-num">Resultado</th>
                <th scope="col" class="vm-num">Poupança</th>
              </tr>
            </thead>
            <tbody>
              {flow.months.map((m) => (
                <tr key={yearMonthText(m)}>
                  <th scope="row">{monthLabel(yearMonthText(m))}</th>
                  <td class="vm-num">
                    <Money value={m.income} />
                  </td>
                  <td class="vm-num">
                    <Money value={m.expense} />
                  </td>
                  <td class="vm-num">
                    <Money value={m.net} signed />
                  </td>
                  <td class="vm-num">{formatPercentBp(m.savingsRateBp)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <th scope="row">Total</th>
                <td class="vm-num">
                  <Money value={flow.totalIncome} />
                </td>
                <td class="vm-num">
                  <Money value={flow.totalExpense} />
                </td>
                <td class="vm-num">
                  <Money value={flow.totalNet} signed />
                </td>
                <td class="vm-num">{formatPercentBp(flow.savingsRateBp)}</td>
              </tr>
            </tfoot>
          </table>
        </div>
      </CardContent>
    </Card>
  );
}

export function BalanceCard({ points }: { points: BalancePoint[] }) {
  const any = points.some((p) => p.accounts > 0);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Evolução do saldo</CardTitle>
        <CardDescription>
          Soma das contas ativas no último dia de cada mês (só lançamentos confirmados). O filtro de responsável não se aplica: o
          saldo é das contas.
        </CardDescription>
      </CardHeader>
      <CardContent class="vm-report-stack">
        {any ? (
          <AreaChart
            name="Saldo"
            height={256}
            yAxisWidth={84}
            points={points.map((p) => ({ label: shortMonthLabel(p), value: p.balance }))}
            tooltipTitle={(_, i) => `Em ${formatDate(points[i].date)}`}
          />
        ) : (
          <p class="vm-muted">Nenhuma conta ativa existia nestes meses.</p>
        )}
        <div class="vm-table-scroll">
          <table class="vm-table">
            <thead>
              <tr>
                <th scope="col">Fim do mês</th>
                <th scope="col" class="vm-num">Contas</th>
                <th scope="col" class="vm-num">Saldo</th>
              </tr>
            </thead>
            <tbody>
              {points.map((p) => (
                <tr key={p.date}>
                  <th scope="row">{formatDate(p.date)}</th>
                  <td class="vm-num">{p.accounts}</td>
                  <td class="vm-num">
                    <Money value={p.balance} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </CardContent>
    </Card>
  );
}

// The monthly history of the net worth: a chart of the net (and of the net in today's money when
// some month has it) and a table from the newest month to the oldest.
import type { PatrimonyMonth } from '../../api/patrimony';
import { AreaChart, CHART_COLORS } from '../../components/charts';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { MONEY } from '../../components/markers';
import { formatMoney } from '../../lib/format';
import { shortMonthLabel } from '../../lib/periods';
import { barWidths } from './assetDraft';

export function HistoryCard({ history }: { history: PatrimonyMonth[] }) {
  const corrected = history.some((m) => m.netToday !== null);
  const widths = barWidths(history.map((m) => m.net));
  const newestFirst = history.map((m, i) => ({ month: m, width: widths[i] })).reverse();
  return (
    <Card>
      <CardHeader>
        <CardTitle>Evolução</CardTitle>
        <CardDescription>Fotografia de cada mês, nos últimos 24 meses.</CardDescription>
      </CardHeader>
      <CardContent>
        {history.length < 2 ? (
          <p class="vm-muted">
            O histórico começa agora: a cada mês em que você abrir o app, o patrimônio daquele mês fica guardado aqui.
          </p>
        ) : (
          <>
            <AreaChart
              points={history.map((m) => ({ label: shortMonthLabel(m.month), value: m.net }))}
              name="Líquido"
              height={224}
              yAxisWidth={76}
              dashed={
                corrected
                  ? { name: 'Em R$ de hoje', color: CHART_COLORS.warning, values: history.map((m) => m.netToday) }
                  : undefined
              }
            />
            <div class="vm-networth-table-wrap">
              <table class="vm-networth-table">
                <thead>
                  <tr>
                    <th scope="col">Mês</th>
                    <th aria-hidden="true" class="vm-networth-bar-cell" />
                    <th scope="col" class="vm-num">
                      Ativos
                    </th>
                    <th scope="col" class="vm-num">
                      Passivos
                    </th>
                    <th scope="col" class="vm-num vm-key-col">
                      Líquido
                    </th>
                    {corrected && (
                      <th scope="col" class="vm-num" title="Corrigido pelo IPCA dos meses seguintes">
                        Em R$ de hoje
                      </th>
                    )}
                  </tr>
                </thead>
                <tbody>
                  {newestFirst.map(({ month: m, width }) => (
                    <tr key={m.month}>
                      <th scope="row">{shortMonthLabel(m.month)}</th>
                      <td aria-hidden="true" class="vm-networth-bar-cell">
                        <span class="vm-networth-bar">
                          <span
                            class={m.net < 0 ? 'vm-networth-bar-negative' : 'vm-networth-bar-positive'}
                            style={{ width: `${width}%` }}
                          />
                        </span>
                      </td>
                      <td class={`vm-num ${MONEY}`}>{formatMoney(m.totalAssets)}</td>
                      <td class={`vm-num ${MONEY}`}>{formatMoney(m.totalLiabilities)}</td>
                      <td class={`vm-num vm-key-col ${MONEY}${m.net < 0 ? ' vm-expense' : ''}`}>{formatMoney(m.net)}</td>
                      {corrected && (
                        <td class={`vm-num ${MONEY}`}>{m.netToday === null ? '—' : formatMoney(m.netToday)}</td>
                      )}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </>
        )}
      </CardContent>
    </Card>
  );
}

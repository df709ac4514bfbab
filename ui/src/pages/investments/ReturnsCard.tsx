// "Rentabilidade da carteira": the time-weighted returns over fixed periods against the CDI and
// inflation, the portfolio's history chart and, with several types, the returns of each type.
import { useEffect, useState } from 'preact/hooks';
import { type InvestmentList, type PeriodReturn, type Returns, investmentCommands } from '../../api/investments';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { formatDate, today } from '../../lib/dates';
import { takeEarly } from '../../lib/early';
import { errorText } from '../../lib/text';
import { HistoryChart } from './HistoryChart';
import { SignedPercent } from './SignedPercent';
import { PERIOD_LABELS, benchmarkText, periodLabel, typeLabel } from './investmentDraft';

/** One tile per known period: label, return, gain and the benchmark line. */
export function PeriodTiles({ periods }: { periods: PeriodReturn[] }) {
  const shown = periods.filter((p) => periodLabel(p.key) !== null);
  if (shown.length === 0) return null;
  return (
    <ul class="vm-inv-tiles">
      {shown.map((p) => {
        const benchmark = benchmarkText(p);
        return (
          <li key={p.key} class="vm-inv-tile">
            <span class="vm-inv-tile-label">
              {periodLabel(p.key)}
              {p.key === 'all' && ` (desde ${formatDate(p.from)})`}
            </span>
            <span class="vm-inv-tile-return">
              <SignedPercent bp={p.returnBp} />
            </span>
            <Money value={p.gain} signed class="vm-inv-tile-gain" />
            {benchmark && <span class="vm-inv-tile-benchmark vm-muted">{benchmark}</span>}
          </li>
        );
      })}
    </ul>
  );
}

/** The key under which the page starts the portfolio's returns early. */
export const returnsKey = (day: string) => `portfolio_returns:${day}`;

export function ReturnsCard({ list }: { list: InvestmentList }) {
  const [returns, setReturns] = useState<Returns | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setFailure(null);
    const day = today();
    takeEarly(returnsKey(day), () => investmentCommands.returns(day)).then(
      (answer) => current && setReturns(answer),
      (err) => current && setFailure(errorText(err)),
    );
    return () => {
      current = false;
    };
  }, [list]);

  const byType = returns?.byType ?? [];
  return (
    <Card class="vm-inv-returns">
      <CardHeader>
        <CardTitle>Rentabilidade da carteira</CardTitle>
        <CardDescription>
          Ponderada pelo tempo: aplicar e resgatar não contam como ganho. Comparada com o CDI e a inflação do mesmo período
          (com as taxas do Banco Central ligadas).
        </CardDescription>
      </CardHeader>
      <CardContent class="vm-inv-returns-body">
        {failure ? (
          <p class="vm-expense">{failure}</p>
        ) : returns === null ? (
          <Skeleton height="88px" />
        ) : (
          <PeriodTiles periods={returns.portfolio.periods} />
        )}
        <HistoryChart investmentId={null} height={220} reloadKey={list} />
        {byType.length > 1 && (
          <div class="vm-inv-table-wrap">
            <table class="vm-inv-table">
              <thead>
                <tr>
                  <th scope="col">Tipo</th>
                  {PERIOD_LABELS.map((p) => (
                    <th key={p.key} scope="col" class="vm-num">
                      {p.label}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {byType.map((t) => (
                  <tr key={t.id}>
                    <th scope="row">{typeLabel(t.id)}</th>
                    {PERIOD_LABELS.map((p) => {
                      const found = t.periods.find((x) => x.key === p.key);
                      return (
                        <td key={p.key} class="vm-num">
                          <SignedPercent bp={found ? found.returnBp : null} />
                        </td>
                      );
                    })}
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

/** The evolution panel of one investment: its own periods and its history chart. */
export function EvolutionPanel({ id, name, reloadKey }: { id: string; name: string; reloadKey: unknown }) {
  const [periods, setPeriods] = useState<PeriodReturn[]>([]);
  useEffect(() => {
    let current = true;
    investmentCommands.returns(today()).then(
      (answer) => current && setPeriods(answer.byInvestment.find((g) => g.id === id)?.periods ?? []),
      () => current && setPeriods([]),
    );
    return () => {
      current = false;
    };
  }, [id, reloadKey]);
  return (
    <section class="vm-inv-panel" aria-label={`Evolução e rentabilidade de ${name}`}>
      <p class="vm-inv-panel-title">Evolução e rentabilidade</p>
      <PeriodTiles periods={periods} />
      <HistoryChart investmentId={id} height={180} reloadKey={reloadKey} />
    </section>
  );
}

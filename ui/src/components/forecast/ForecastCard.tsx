// "Previsão de saldo": how the total of the active accounts is expected to move over the next 3, 6
// or 12 months, as a chart and a table, with the lowest point. The recurring page and the
// dashboard show it; the host bumps `version` when what the forecast reads has changed.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ArrowRight, TrendingUp, TriangleAlert } from 'lucide-preact';
import { type Forecast, planningCommands } from '../../api/planning';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { href } from '../../lib/router';
import { errorText } from '../../lib/text';
import { Button } from '../Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../Card';
import { ErrorLine } from '../ErrorLine';
import { Loader } from '../Loader';
import { Money } from '../Money';
import { ForecastChart } from './ForecastChart';
import { HORIZONS, type Horizon, forecastMonthLabel, forecastPoints, lowestSentence, showsTransfers } from './forecast';
import './forecast.css';

export function ForecastCard({ version = 0, showLink = false }: { version?: number; showLink?: boolean }) {
  const [horizon, setHorizon] = useState<Horizon>(3);
  const [forecast, setForecast] = useState<Forecast | null>(null);
  const [error, setError] = useState<string | null>(null);
  const asked = useRef(0);
  useEffect(() => {
    const mine = ++asked.current;
    setError(null);
    planningCommands.forecast(horizon).then(
      (answer) => {
        if (asked.current === mine) setForecast(answer);
      },
      (err) => {
        if (asked.current === mine) setError(errorText(err));
      },
    );
  }, [horizon, version]);

  const lowestMonth = forecast?.lowest.date.slice(0, 7);
  const transfers = forecast ? showsTransfers(forecast) : false;

  return (
    <Card class="vm-forecast">
      <CardHeader class="vm-forecast-header">
        <div class="vm-forecast-heading">
          <CardTitle class="vm-forecast-title">
            <TrendingUp size={18} aria-hidden="true" /> Previsão de saldo
          </CardTitle>
          <CardDescription>
            Contas ativas: saldo de hoje mais o que está previsto, as recorrências e as faturas de cartão.
          </CardDescription>
        </div>
        <div class="vm-forecast-horizons" role="group" aria-label="Período da previsão">
          {HORIZONS.map((h) => (
            <Button
              key={h}
              size="sm"
              variant={h === horizon ? 'default' : 'outline'}
              aria-pressed={h === horizon}
              onClick={() => setHorizon(h)}
            >
              {h} meses
            </Button>
          ))}
        </div>
      </CardHeader>
      <CardContent class="vm-forecast-body">
        <ErrorLine text={error} />
        {!forecast && !error && <Loader variant="compact" />}
        {forecast && (
          <>
            {forecast.goesNegative ? (
              <div class="vm-forecast-low vm-forecast-negative" role="alert">
                <TriangleAlert size={16} aria-hidden="true" />
                <span>{lowestSentence(forecast, formatMoney, formatDate)}</span>
              </div>
            ) : (
              <p class="vm-forecast-low">{lowestSentence(forecast, formatMoney, formatDate)}</p>
            )}
            <ForecastChart points={forecastPoints(forecast)} negative={forecast.goesNegative} />
            <div class="vm-forecast-table-box">
              <table class="vm-forecast-table">
                <thead>
                  <tr>
                    <th scope="col">Mês</th>
                    <th scope="col">Saldo inicial</th>
                    <th scope="col">Entradas</th>
                    <th scope="col">Saídas</th>
                    <th scope="col">Faturas</th>
                    {transfers && <th scope="col">Transferências</th>}
                    <th scope="col" class="vm-key-col">Saldo final</th>
                  </tr>
                </thead>
                <tbody>
                  {forecast.months.map((m) => {
                    const lowest = m.month === lowestMonth;
                    return (
                      <tr key={m.month} class={lowest ? 'vm-forecast-lowest' : undefined}>
                        <th scope="row">
                          {forecastMonthLabel(m.month)}
                          {lowest && <span class="vm-forecast-tag"> menor saldo</span>}
                        </th>
                        <td>
                          <Money value={m.opening} />
                        </td>
                        <td>
                          <Money value={m.income} signed />
                        </td>
                        <td>
                          <Money value={-m.expense} />
                        </td>
                        <td>
                          <Money value={-m.cardInvoices} />
                        </td>
                        {transfers && (
                          <td>
                            <Money value={m.transfers} signed />
                          </td>
                        )}
                        <td class="vm-forecast-closing vm-key-col">
                          <Money value={m.closing} />
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
                <tfoot>
                  <tr>
                    <th scope="row">Total</th>
                    <td>
                      <Money value={forecast.opening} />
                    </td>
                    <td>
                      <Money value={forecast.income} signed />
                    </td>
                    <td>
                      <Money value={-forecast.expense} />
                    </td>
                    <td>
                      <Money value={-forecast.cardInvoices} />
                    </td>
                    {transfers && (
                      <td>
                        <Money value={forecast.transfers} signed />
                      </td>
                    )}
                    <td class="vm-forecast-closing vm-key-col">
                      <Money value={forecast.closing} />
                    </td>
                  </tr>
                </tfoot>
              </table>
            </div>
            <p class="vm-hint">
              Previsto atrasado e fatura vencida entram hoje. Transferências entre contas ativas não mudam o total.
            </p>
          </>
        )}
        {showLink && (
          <a class="vm-forecast-link" href={href('/lancamentos/recorrentes')}>
            Gerenciar recorrências <ArrowRight size={15} aria-hidden="true" />
          </a>
        )}
      </CardContent>
    </Card>
  );
}

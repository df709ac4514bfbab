// The figures of the balance forecast card: the chart's points and value axis, the month labels
// and which columns the table shows.
import type { Forecast } from '../../api/planning';
import { shortMonthName } from '../../lib/periods';

export const HORIZONS = [3, 6, 12] as const;
export type Horizon = (typeof HORIZONS)[number];

/** "2025-03" → "mar/2025". */
export function forecastMonthLabel(month: string): string {
  const [y, m] = month.split('-');
  return `${shortMonthName(Number(m))}/${y}`;
}

/** The balance line: "Hoje" at the opening balance, then each month's closing. */
export function forecastPoints(forecast: Forecast): { label: string; value: number }[] {
  return [
    { label: 'Hoje', value: forecast.opening },
    ...forecast.months.map((m) => ({ label: forecastMonthLabel(m.month), value: m.closing })),
  ];
}

/**
 * The value axis: from the smallest value × 1.05 when it is negative (else × 0.95) to the largest
 * value × 1.03. When every value is negative the top is 0 instead, so that the line and the zero
 * line stay inside the chart.
 */
export function forecastDomain(values: number[]): [number, number] {
  if (values.length === 0) return [0, 1];
  const min = Math.min(...values);
  const max = Math.max(...values);
  const lo = min < 0 ? min * 1.05 : min * 0.95;
  const hi = max < 0 ? 0 : max * 1.03;
  return lo === hi ? [lo - 1, hi + 1] : [lo, hi];
}

/** Whether some month moves money between the active accounts and the others. */
export function showsTransfers(forecast: Forecast): boolean {
  return forecast.months.some((m) => m.transfers !== 0);
}

/** The sentence of the box over the chart. */
export function lowestSentence(forecast: Forecast, format: (v: number) => string, date: (d: string) => string): string {
  const { balance, date: day } = forecast.lowest;
  return forecast.goesNegative
    ? `O saldo fica negativo: ${format(balance)} em ${date(day)}.`
    : `Menor saldo previsto: ${format(balance)} em ${date(day)}.`;
}

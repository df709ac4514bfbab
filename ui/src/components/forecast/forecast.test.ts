import { describe, expect, it } from 'vitest';
import type { Forecast } from '../../api/planning';
import { forecastDomain, forecastMonthLabel, forecastPoints, lowestSentence, showsTransfers } from './forecast';

const month = (m: string, closing: number, transfers = 0) => ({
  month: m,
  opening: 0,
  income: 0,
  expense: 0,
  transfers,
  cardInvoices: 0,
  closing,
});

const forecast = (patch: Partial<Forecast> = {}): Forecast => ({
  opening: 100000,
  months: [month('2025-03', 80000), month('2025-04', 120000)],
  income: 0,
  expense: 0,
  transfers: 0,
  cardInvoices: 0,
  closing: 120000,
  goesNegative: false,
  lowest: { date: '2025-03-20', balance: 75000 },
  ...patch,
});

describe('forecast card figures', () => {
  it('fits the value axis to the values', () => {
    // Positive: from the smallest × 0.95 to the largest × 1.03.
    expect(forecastDomain([100000, 80000, 120000])).toEqual([76000, 123600]);
    // Crossing zero: from the smallest × 1.05.
    expect(forecastDomain([50000, -20000])).toEqual([-21000, 51500]);
    // All negative: the top is zero, above the highest point and on the zero line.
    const [lo, hi] = forecastDomain([-10000, -30000]);
    expect([lo, hi]).toEqual([-31500, 0]);
    expect(hi).toBeGreaterThan(-10000);
    // A flat line at zero still has a span.
    expect(forecastDomain([0, 0])).toEqual([-1, 1]);
  });

  it('labels the points and the months', () => {
    expect(forecastMonthLabel('2025-03')).toBe('mar/2025');
    expect(forecastPoints(forecast())).toEqual([
      { label: 'Hoje', value: 100000 },
      { label: 'mar/2025', value: 80000 },
      { label: 'abr/2025', value: 120000 },
    ]);
  });

  it('shows the transfers column only when some month has transfers', () => {
    expect(showsTransfers(forecast())).toBe(false);
    expect(showsTransfers(forecast({ months: [month('2025-03', 1), month('2025-04', 1, -500)] }))).toBe(true);
  });

  it('words the lowest point', () => {
    const money = (v: number) => `R$ ${v / 100}`;
    const date = (d: string) => d.split('-').reverse().join('/');
    expect(lowestSentence(forecast(), money, date)).toBe('Menor saldo previsto: R$ 750 em 20/03/2025.');
    expect(
      lowestSentence(forecast({ goesNegative: true, lowest: { date: '2025-04-05', balance: -12000 } }), money, date),
    ).toBe('O saldo fica negativo: R$ -120 em 05/04/2025.');
  });
});

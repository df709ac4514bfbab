import { describe, expect, it } from 'vitest';
import {
  addDays,
  addMonths,
  addMonthsToMonth,
  daysInMonth,
  formatDate,
  monthLabel,
  monthOf,
  monthRange,
  parseDate,
  referenceMonthLabel,
  today,
} from './dates';

describe('parseDate', () => {
  it.each(['2024-02-29', '1900-01-01', '2200-12-31', '2025-12-31'])('accepts %s', (text) => {
    expect(parseDate(text)).toBe(text);
  });

  it.each(['2025-02-29', '1899-12-31', '2025-3-1', '2201-01-01', '2025-13-01', '2025-04-31', '2025-00-10', '', ' 2025-03-01', '2025-03-01T00:00', '1900-02-29'])(
    'refuses %j',
    (text) => {
      expect(parseDate(text)).toBeUndefined();
    },
  );
});

describe('date arithmetic', () => {
  it.each([
    ['2025-03-01', -1, '2025-02-28'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2024-12-31', 1, '2025-01-01'],
    ['2025-01-01', 365, '2026-01-01'],
    // the change to daylight saving time in 2018 began at midnight in São Paulo
    ['2018-11-03', 1, '2018-11-04'],
    ['2018-11-04', 1, '2018-11-05'],
  ])('addDays(%s, %d) → %s', (date, days, expected) => {
    expect(addDays(date, days)).toBe(expected);
  });

  it.each([
    ['2025-01-31', 1, '2025-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2025-03-31', -1, '2025-02-28'],
    ['2025-11-15', 3, '2026-02-15'],
    ['2025-01-15', -13, '2023-12-15'],
  ])('addMonths(%s, %d) → %s', (date, months, expected) => {
    expect(addMonths(date, months)).toBe(expected);
  });

  it('knows the length of months', () => {
    expect(daysInMonth(2024, 2)).toBe(29);
    expect(daysInMonth(1900, 2)).toBe(28);
    expect(daysInMonth(2000, 2)).toBe(29);
    expect(daysInMonth(2025, 4)).toBe(30);
    expect(daysInMonth(2025, 12)).toBe(31);
  });
});

describe('months and labels', () => {
  it('formats dates and months', () => {
    expect(formatDate('2025-03-01')).toBe('01/03/2025');
    expect(monthOf('2025-03-17')).toBe('2025-03');
    expect(monthRange('2024-02')).toEqual({ from: '2024-02-01', to: '2024-02-29' });
    expect(addMonthsToMonth('2025-12', 1)).toBe('2026-01');
    expect(addMonthsToMonth('2025-01', -1)).toBe('2024-12');
    expect(addMonthsToMonth('0001-01', -1)).toBe('0000-12');
    expect(monthLabel('2025-03')).toBe('Março de 2025');
    expect(monthLabel('2025-12')).toBe('Dezembro de 2025');
    expect(referenceMonthLabel('2025-03')).toBe('03/2025');
  });

  it('takes today from the local calendar', () => {
    // 02:30 UTC on 1 March is still 28 February in São Paulo (UTC-3)
    expect(process.env.TZ).toBe('America/Sao_Paulo');
    expect(today(new Date('2025-03-01T02:30:00Z'))).toBe('2025-02-28');
  });
});

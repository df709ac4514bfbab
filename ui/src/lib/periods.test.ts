import { describe, expect, it } from 'vitest';
import {
  MISSING_DATES,
  REVERSED_DATES,
  axisMoneyLabels,
  categoryColor,
  categoryPaletteName,
  checkCustomPeriod,
  compactMoney,
  coversWholeMonths,
  monthHeading,
  presetPeriod,
  shortMonthLabel,
} from './periods';

describe('compactMoney', () => {
  it.each([
    [123456, 'R$ 1,2 mil'],
    [99999, 'R$ 1 mil'],
    [95049, 'R$ 950'],
    [-250000, '−R$ 2,5 mil'],
    [99995000, 'R$ 1 mi'],
    [99994900, 'R$ 999,9 mil'],
    [123456789, 'R$ 1,2 mi'],
    [1234567890123, 'R$ 12.345,7 mi'],
    [0, 'R$ 0'],
    [-49, 'R$ 0'],
    [-50, '−R$ 1'],
    [150, 'R$ 2'],
    [100000000, 'R$ 1 mi'],
    [125000, 'R$ 1,3 mil'],
  ])('%d → %s', (cents, label) => {
    expect(compactMoney(cents)).toBe(label);
  });
});

describe('axisMoneyLabels', () => {
  it.each([
    // Distinct compact labels stay.
    [[0, 100000, 200000], ['R$ 0', 'R$ 1 mil', 'R$ 2 mil']],
    // A value that moved a little: the compact labels repeat, whole reais do not.
    [[500000, 500500, 501000], ['R$ 5.000', 'R$ 5.005', 'R$ 5.010']],
    [[-500500, -500000], ['−R$ 5.005', '−R$ 5.000']],
    // Ticks less than a real apart: the full amount.
    [[500000, 500020, 500040], ['R$ 5.000,00', 'R$ 5.000,20', 'R$ 5.000,40']],
  ])('%j → %j', (ticks, labels) => {
    expect(axisMoneyLabels(ticks)).toEqual(labels);
  });
});

describe('presetPeriod', () => {
  it.each([
    ['this_month', '2025-03-10', '2025-03-01', '2025-03-31'],
    ['last_month', '2025-03-10', '2025-02-01', '2025-02-28'],
    ['last_3', '2025-03-10', '2025-01-01', '2025-03-31'],
    ['last_6', '2025-03-10', '2024-10-01', '2025-03-31'],
    ['last_12', '2025-03-10', '2024-04-01', '2025-03-31'],
    ['this_year', '2025-03-10', '2025-01-01', '2025-12-31'],
    ['last_month', '2025-01-15', '2024-12-01', '2024-12-31'],
    ['this_month', '2024-02-03', '2024-02-01', '2024-02-29'],
    ['last_month', '2024-03-31', '2024-02-01', '2024-02-29'],
  ] as const)('%s on %s', (preset, today, from, to) => {
    expect(presetPeriod(preset, today)).toEqual({ from, to });
  });

  it('asks for the dates of a custom period', () => {
    expect(presetPeriod('custom', '2025-03-10')).toBeUndefined();
  });
});

describe('checkCustomPeriod', () => {
  it.each([
    ['', '2025-03-10', { error: MISSING_DATES }],
    ['2025-03-10', '', { error: MISSING_DATES }],
    ['2025-02-30', '2025-03-10', { error: MISSING_DATES }],
    ['1899-12-31', '2025-03-10', { error: MISSING_DATES }],
    ['2025-03-19', '2025-03-10', { error: REVERSED_DATES }],
    ['2025-03-10', '2025-03-19', { period: { from: '2025-03-10', to: '2025-03-19' } }],
    ['2025-03-10', '2025-03-10', { period: { from: '2025-03-10', to: '2025-03-10' } }],
  ])('%s to %s', (from, to, answer) => {
    expect(checkCustomPeriod(from, to)).toEqual(answer);
  });
});

describe('month labels', () => {
  it.each([
    [{ year: 2025, month: 3 }, 'mar/25'],
    [{ year: 2000, month: 1 }, 'jan/00'],
    [{ year: 2024, month: 12 }, 'dez/24'],
    [{ year: 2025, month: 0 }, '?/25'],
    [{ year: 2025, month: 13 }, '?/25'],
    ['2025-03', 'mar/25'],
    ['março', 'março'],
  ])('%j → %s', (value, label) => {
    expect(shortMonthLabel(value)).toBe(label);
  });

  it('heads columns with capitalised short names', () => {
    expect([1, 3, 12, 13].map(monthHeading)).toEqual(['Jan', 'Mar', 'Dez', '?']);
  });
});

describe('category colours', () => {
  it('repeats the palette from blue and keeps slate for the entries without category', () => {
    const names = Array.from({ length: 11 }, (_, i) => categoryPaletteName(null, i, true));
    expect(names).toEqual(['blue', 'orange', 'teal', 'violet', 'amber', 'pink', 'green', 'red', 'slate', 'blue', 'orange']);
    expect(categoryPaletteName(null, 0, false)).toBe('slate');
    expect(categoryPaletteName('pink', 4, false)).toBe('slate');
    expect(categoryPaletteName('teal', 0, true)).toBe('teal');
    expect(categoryPaletteName('magenta', 1, true)).toBe('orange');
    expect(categoryColor(null, 9, true)).toBe('var(--vm-cat-blue)');
  });
});

describe('coversWholeMonths', () => {
  it.each([
    ['2025-01-01', '2025-12-31', true],
    ['2024-02-01', '2024-02-29', true],
    ['2025-02-01', '2025-02-27', false],
    ['2025-03-10', '2025-03-31', false],
  ])('%s to %s', (from, to, whole) => {
    expect(coversWholeMonths({ from, to })).toBe(whole);
  });
});

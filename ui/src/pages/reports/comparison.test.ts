import { describe, expect, it } from 'vitest';
import type { CategoryShare } from '../../api/reports';
import { changeLabel, changeTone, comparisonRows, previousPeriod } from './comparison';

describe('previousPeriod', () => {
  it.each([
    ['2025-03-01', '2025-03-31', '2025-02-01', '2025-02-28'],
    ['2025-01-01', '2025-12-31', '2024-01-01', '2024-12-31'],
    ['2024-10-01', '2025-03-31', '2024-04-01', '2024-09-30'],
    ['2024-03-01', '2024-03-31', '2024-02-01', '2024-02-29'],
    ['2025-03-10', '2025-03-19', '2025-02-28', '2025-03-09'],
    ['2025-03-01', '2025-03-30', '2025-01-30', '2025-02-28'],
    ['2025-03-10', '2025-03-10', '2025-03-09', '2025-03-09'],
  ])('%s..%s → %s..%s', (from, to, prevFrom, prevTo) => {
    expect(previousPeriod({ from, to })).toEqual({ from: prevFrom, to: prevTo });
  });
});

describe('changeLabel', () => {
  it.each([
    [10030, 10000, 'um pouco mais', 'vm-expense'],
    [9970, 10000, 'um pouco menos', 'vm-income'],
    [10000, 10000, 'igual', ''],
    [0, 10000, '100% a menos', 'vm-income'],
    [500, 0, 'novo', 'vm-expense'],
    [0, 0, '—', ''],
    [15000, 10000, '50% a mais', 'vm-expense'],
    [10050, 10000, '1% a mais', 'vm-expense'],
    [9950, 10000, 'um pouco menos', 'vm-income'],
    [9949, 10000, '1% a menos', 'vm-income'],
    [1, 3, '67% a menos', 'vm-income'],
  ])('%d after %d → %s', (current, previous, label, tone) => {
    expect(changeLabel(current, previous)).toBe(label);
    expect(changeTone(current, previous)).toBe(tone);
  });
});

function share(categoryId: string | null, name: string, amount: number): CategoryShare {
  return { categoryId, name, amount, color: null, count: 1, shareBp: 0, subcategories: [] };
}

describe('comparisonRows', () => {
  it('merges both periods by id and sorts by the size of the change, then by name', () => {
    const rows = comparisonRows(
      [share('a', 'Alimentação', 50000), share(null, 'Sem categoria', 1000), share('c', 'Casa', 3000), share('e', 'Educação', 3000)],
      [share('a', 'Comida', 40000), share('s', 'Saúde', 20000), share(null, 'Sem categoria', 1000)],
    );
    expect(rows.map((r) => [r.name, r.previous, r.current])).toEqual([
      ['Saúde', 20000, 0],
      ['Alimentação', 40000, 50000],
      ['Casa', 0, 3000],
      ['Educação', 0, 3000],
      ['Sem categoria', 1000, 1000],
    ]);
  });

  it('keeps at most eight rows', () => {
    const current = Array.from({ length: 12 }, (_, i) => share(`c${i}`, `C${i}`, (i + 1) * 100));
    const rows = comparisonRows(current, []);
    expect(rows).toHaveLength(8);
    expect(rows[0].name).toBe('C11');
  });
});

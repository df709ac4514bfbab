import { describe, expect, it } from 'vitest';
import type { SavedFilter } from '../../api/savedFilters';
import { activeSaved, cleanFilter, foldedCount, moreCount, periodRange, withKey } from './filters';

describe('filter keys', () => {
  it('keeps a key only with a meaningful value', () => {
    let f = withKey({}, 'includeCancelled', true);
    expect(f).toEqual({ includeCancelled: true });
    f = withKey(f, 'includeCancelled', false);
    expect(f).toEqual({});
    expect(withKey({ search: 'x' }, 'search', '')).toEqual({});
    expect(withKey({ categoryIds: ['a'] }, 'categoryIds', [])).toEqual({});
    expect(withKey({}, 'amountMin', 0)).toEqual({ amountMin: 0 });
    expect(cleanFilter({ search: '', shared: false, tagId: null, categoryIds: [], type: 'expense' })).toEqual({ type: 'expense' });
  });

  it('counts only the further filters that are set', () => {
    expect(moreCount({ amountMin: 500, uncategorized: true, type: 'expense', search: 'x' })).toBe(2);
    expect(moreCount({ categoryIds: [], shared: false, projectId: 'p', createdBy: 'u', withBoleto: true })).toBe(3);
    expect(foldedCount({ amountMin: 500, uncategorized: true, type: 'expense', search: 'x', includeCancelled: false })).toBe(3);
    expect(foldedCount({ search: 'x', categoryIds: [] })).toBe(0);
  });
});

describe('saved periods', () => {
  it.each([
    ['this_month', '2025-03-15', '2025-03-01', '2025-03-31', 'Este mês'],
    ['last_month', '2025-03-15', '2025-02-01', '2025-02-28', 'Mês passado'],
    ['last_month', '2025-01-10', '2024-12-01', '2024-12-31', 'Mês passado'],
    ['last_90_days', '2025-03-15', '2024-12-16', '2025-03-15', 'Últimos 90 dias'],
    ['this_year', '2024-02-29', '2024-01-01', '2024-12-31', 'Este ano'],
  ] as const)('%s on %s runs from %s to %s', (period, today, from, to, label) => {
    expect(periodRange(period, today)).toEqual({ from, to, label });
  });
});

describe('the active saved filter', () => {
  const saved: SavedFilter[] = [
    { id: '1', name: 'Mercado', period: null, filter: { search: 'mercado', type: 'expense' } },
    { id: '2', name: 'Trimestre', period: 'last_90_days', filter: { type: 'expense', search: 'mercado' } },
  ];

  it('matches whatever order the keys were chosen in', () => {
    expect(activeSaved(saved, { type: 'expense', search: 'mercado' }, null)?.id).toBe('1');
    expect(activeSaved(saved, { search: 'mercado', type: 'expense', shared: false }, null)?.id).toBe('1');
  });

  it('needs the same period label and the same keys', () => {
    const range = { from: '2024-12-16', to: '2025-03-15', label: 'Últimos 90 dias' };
    expect(activeSaved(saved, { type: 'expense', search: 'mercado' }, range)?.id).toBe('2');
    expect(activeSaved(saved, { type: 'expense', search: 'mercado' }, { ...range, label: 'Este ano' })).toBeUndefined();
    expect(activeSaved(saved, { type: 'expense' }, null)).toBeUndefined();
  });
});

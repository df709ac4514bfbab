import { describe, expect, it } from 'vitest';
import { type PatrimonyMonth, changeSinceLabel } from './patrimony';

const month = (key: string): PatrimonyMonth => ({
  month: key,
  accounts: 0,
  investments: 0,
  assets: 0,
  liabilities: 0,
  cards: 0,
  totalAssets: 0,
  totalLiabilities: 0,
  net: 0,
  netToday: null,
});

describe('what the net worth change covers', () => {
  it.each([
    [['2025-01', '2025-03'], '2025-01-15', 'desde 15/01/2025'],
    [['2024-12', '2025-01'], '2024-12-20', null],
    [['2024-11', '2025-01'], '2024-11-30', 'desde 30/11/2024'],
    [['2025-02', '2025-03'], '2025-02-28', null],
    [['2025-03'], null, null],
    [[], null, null],
  ])('months %j compared since %j: %j', (months, since, label) => {
    expect(changeSinceLabel({ history: months.map(month), changeSince: since })).toBe(label);
  });
});

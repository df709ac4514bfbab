import { describe, expect, it } from 'vitest';
import { compareSplit, groupOf, guessGroup, movingMonths, splitWindow } from './moneySplit';

describe('splitWindow', () => {
  it.each([
    ['2025-03-10', '2024-12-01', '2025-02-28', 2025, 2],
    ['2025-01-31', '2024-10-01', '2024-12-31', 2024, 12],
    ['2024-05-01', '2024-02-01', '2024-04-30', 2024, 4],
  ])('on %s: %s to %s, cash flow up to %i-%i', (today, from, to, year, month) => {
    expect(splitWindow(today)).toEqual({ from, to, last: { year, month } });
  });
});

describe('guessGroup', () => {
  it.each([
    ['Academia', 'wants'],
    ['Gás', 'needs'],
    ['GAS', 'needs'],
    ['Botijão de gas', 'needs'],
    ['Gastos pessoais', 'wants'],
    ['Conta de luz', 'needs'],
    ['Reserva de emergência', 'savings'],
    ['Conta investimento', 'savings'],
    ['Tesouro Direto', 'savings'],
    ['SUPERMERCADO', 'needs'],
    ['Saúde', 'needs'],
    ['Ônibus', 'needs'],
    ['Restaurantes', 'wants'],
    ['Lazer', 'wants'],
  ])('%s → %s', (name, group) => {
    expect(guessGroup(name)).toBe(group);
  });

  it('prefers the saved group and ignores a saved text that is not a group', () => {
    expect(groupOf('a', 'Academia', { a: 'needs' })).toBe('needs');
    expect(groupOf('a', 'Academia', { a: 'Needs' })).toBe('wants');
    expect(groupOf('a', 'Gás', { b: 'wants' })).toBe('needs');
  });
});

describe('movingMonths', () => {
  it.each([
    [[], 1],
    [[{ income: 0, expense: 0 }], 1],
    [[{ income: 0, expense: 0 }, { income: 100, expense: 0 }, { income: 0, expense: 5 }], 2],
    [[{ income: 1, expense: 1 }, { income: 1, expense: 0 }, { income: 0, expense: 1 }], 3],
  ])('%j → %i', (months, k) => {
    expect(movingMonths(months)).toBe(k);
  });
});

describe('compareSplit', () => {
  const view = (income: number, categories: Parameters<typeof compareSplit>[1]) =>
    compareSplit(income, categories).map((g) => [g.group.key, g.real, g.ideal, g.realBp, g.status]);

  it('counts the leftover income as saving', () => {
    expect(view(600000, [])).toEqual([
      ['needs', 0, 300000, 0, 'dentro'],
      ['wants', 0, 180000, 0, 'dentro'],
      ['savings', 600000, 120000, 10000, 'dentro'],
    ]);
  });

  it('tells which group is above or below its share', () => {
    expect(
      view(500000, [
        { key: 'a', amount: 300000, group: 'needs' },
        { key: 'b', amount: 150000, group: 'wants' },
        { key: 'c', amount: 20000, group: 'savings' },
      ]),
    ).toEqual([
      ['needs', 300000, 250000, 6000, 'acima'],
      ['wants', 150000, 150000, 3000, 'dentro'],
      ['savings', 50000, 100000, 1000, 'abaixo'],
    ]);
  });

  it('adds no saving when the spending passes the income, and has no share without income', () => {
    expect(view(100000, [{ key: 'a', amount: 200000, group: 'wants' }])).toEqual([
      ['needs', 0, 50000, 0, 'dentro'],
      ['wants', 200000, 30000, 20000, 'acima'],
      ['savings', 0, 20000, 0, 'abaixo'],
    ]);
    expect(view(0, [{ key: 'a', amount: 1000, group: 'needs' }]).map((g) => g[3])).toEqual([null, null, null]);
  });
});

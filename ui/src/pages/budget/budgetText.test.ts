import { describe, expect, it } from 'vitest';
import type { BudgetLine } from '../../api/budgets';
import type { Category } from '../../api/categories';
import { type Piece, barWidth, budgetable, monthInSentence, readBudget, spendingSentence, statusText } from './budgetText';

function line(changes: Partial<BudgetLine>): BudgetLine {
  return {
    categoryId: 'c',
    categoryName: 'Casa',
    color: null,
    categoryActive: true,
    budgeted: 10000,
    seasonal: 0,
    seasonalItems: [],
    hasBudget: true,
    rollover: false,
    carried: 0,
    available: 10000,
    spent: 0,
    pending: 0,
    remaining: 10000,
    usedPercent: 0,
    status: 'ok',
    ...changes,
  };
}

const text = (pieces: Piece[]) => pieces.map((p) => (typeof p === 'string' ? p : `<${p.money}>`)).join('');

describe('budget month line', () => {
  it('clamps the bar and fills it without a share only when over', () => {
    expect([barWidth(60, 'ok'), barWidth(106, 'over'), barWidth(-3, 'ok')]).toEqual([60, 100, 0]);
    expect([barWidth(null, 'over'), barWidth(null, 'ok'), barWidth(null, 'warning')]).toEqual([100, 0, 0]);
    expect(statusText('over', null)).toBe('Estourou');
    expect(statusText('warning', 85)).toBe('Perto do limite · 85%');
  });

  it('explains the amount available in a fixed order', () => {
    expect(text(spendingSentence(line({ spent: 60000, available: 100000 })))).toBe('Gasto <60000> de <100000>');
    expect(
      text(spendingSentence(line({ rollover: true, carried: 20000, budgeted: 10000, available: 30000, pending: 500 }))),
    ).toBe('Gasto <0> de <30000> (orçado <10000> + sobra de <20000> dos meses anteriores) · previsto <500>');
    expect(
      text(spendingSentence(line({ rollover: true, carried: -2000, seasonal: 3000, seasonalItems: ['IPVA', 'Seguro'] }))),
    ).toBe('Gasto <0> de <10000> (orçado <10000> − estouro de <2000> dos meses anteriores) · inclui IPVA, Seguro (<3000>)');
    expect(text(spendingSentence(line({ rollover: true, carried: 0 })))).toBe('Gasto <0> de <10000> · acumula sobra');
  });

  it('reads zero as a budget and refuses negatives and text', () => {
    expect(['0', '1.500,00', '-5', 'abc', ''].map(readBudget)).toEqual([0, 150000, undefined, undefined, undefined]);
  });

  it('offers active main expense categories without a line, in Portuguese order', () => {
    const cat = (id: string, name: string, extra: Partial<Category> = {}): Category => ({
      id, name, kind: 'expense', parentId: null, color: null, active: true, budgetRollover: false, taxDeductible: null, ...extra,
    });
    const list = [
      cat('1', 'Saúde'), cat('2', 'alimentação'), cat('3', 'Educação'), cat('4', 'Mercado', { parentId: '2' }),
      cat('5', 'Antigos', { active: false }), cat('6', 'Salário', { kind: 'income' }), cat('7', 'Casa'),
    ];
    expect(budgetable(list, [{ categoryId: '7' }]).map((c) => c.name)).toEqual(['alimentação', 'Educação', 'Saúde']);
  });

  it('writes the month in lower case inside a sentence', () => {
    expect(monthInSentence('2025-02')).toBe('fevereiro de 2025');
  });
});

import { describe, expect, it } from 'vitest';
import type { AnnualStatementRow, MonthTotals } from '../../api/reports';
import {
  accountLabel,
  averageNote,
  changeTone,
  deductibleItemText,
  expenseLine,
  holdingLabel,
  monthSavingsRateBp,
  monthStory,
  patrimonyHint,
  resultAverage,
  savingsHint,
  statementGroups,
  taxYears,
  yearChangeHint,
} from './yearFigures';

const month = (year: number, m: number, net: number): MonthTotals => ({ year, month: m, income: 0, expense: 0, net, savingsRateBp: null });

describe('tax page texts', () => {
  it('offers this year and the seven before, newest first', () => {
    expect(taxYears('2025-01-02')).toEqual([2025, 2024, 2023, 2022, 2021, 2020, 2019, 2018]);
  });

  it.each([
    [{ name: 'Conta Itaú', institution: 'Itaú', active: true }, 'Conta Itaú · Itaú'],
    [{ name: 'Carteira', institution: null, active: true }, 'Carteira'],
    [{ name: 'Poupança', institution: '', active: false }, 'Poupança (arquivada)'],
    [{ name: 'Antiga', institution: 'Caixa', active: false }, 'Antiga · Caixa (arquivada)'],
  ])('names the account %j as %j', (account, label) => {
    expect(accountLabel({ ...account, previous: null, current: 0 })).toBe(label);
  });

  it('names investments and assets, and deductible payments with their member when there is one', () => {
    expect(holdingLabel({ name: 'CDB', detail: 'Banco X', cost: 1, current: 2 }, 'Investimento')).toBe('CDB · Investimento · Banco X');
    expect(holdingLabel({ name: 'Casa', detail: null, cost: 1, current: 1 }, 'Bem')).toBe('Casa · Bem');
    const item = { date: '2024-03-01', description: 'Consulta', categoryName: 'Médico', amount: 18000 };
    expect(deductibleItemText({ ...item, responsibleName: 'Bia' })).toBe('Consulta · Médico · Bia');
    expect(deductibleItemText({ ...item, responsibleName: null })).toBe('Consulta · Médico');
  });
});

describe('annual table figures', () => {
  const row = (name: string, level: number): AnnualStatementRow => ({
    categoryId: name,
    name,
    level,
    months: Array(12).fill(0),
    total: 0,
    average: 0,
    previousTotal: 0,
    changeBp: null,
  });

  it('groups each main category with the lines under it', () => {
    const groups = statementGroups([row('Alimentação', 0), row('Mercado', 1), row('Sem subcategoria', 1), row('Lazer', 0)]);
    expect(groups.map((g) => [g.row.name, g.subcategories.map((s) => s.name)])).toEqual([
      ['Alimentação', ['Mercado', 'Sem subcategoria']],
      ['Lazer', []],
    ]);
  });

  it.each([
    [-7, 2, -3],
    [7, 2, 3],
    [500, 0, 500],
    [1000, 12, 83],
    [-1000, 12, -83],
  ])('averages a result of %i over %i months as %i', (total, months, average) => {
    expect(resultAverage(total, months)).toBe(average);
  });

  it.each([
    [30000, 30000, 10000],
    [1, 3, 3333],
    [2, 3, 6667],
    // half up: 0,5 basis point goes up, -0,5 goes towards zero
    [1, 20000, 1],
    [-1, 20000, 0],
    [-150, 100, -15000],
    [-500, 0, null],
    [0, 0, null],
  ])('saves %i of %i as %j basis points', (result, income, bp) => {
    expect(monthSavingsRateBp(result, income)).toBe(bp);
  });

  it('colours a rise as good news for income and bad news for expenses', () => {
    expect([changeTone('income', 500), changeTone('income', -500), changeTone('expense', 500), changeTone('expense', -500)]).toEqual([
      'vm-income',
      'vm-expense',
      'vm-expense',
      'vm-income',
    ]);
    expect([changeTone('income', 0), changeTone('expense', null)]).toEqual(['', '']);
  });

  it('tells how many months the average counts', () => {
    expect(averageNote(2025, null)).toBe(
      'Receitas e despesas confirmadas por mês (compras no cartão pela data da compra). A média considera os meses até hoje; a última coluna compara com 2024.',
    );
    expect(averageNote(2025, 1)).toContain('A média considera 1 mês;');
    expect(averageNote(2024, 12)).toContain('A média considera 12 meses; a última coluna compara com 2023.');
  });
});

describe('year review texts', () => {
  it.each([
    [112500, 100000, '+12,50% em relação a 2024'],
    [90000, 100000, '-10,00% em relação a 2024'],
    [100000, 100000, '0,00% em relação a 2024'],
    [1, 3, '-66,67% em relação a 2024'],
    [50, -100, '+150,00% em relação a 2024'],
    [100000, 0, null],
    [100000, null, null],
    [100000, undefined, null],
  ])('changes %i against %j as %j', (value, previous, hint) => {
    expect(yearChangeHint(value, previous, 2025)).toBe(hint);
  });

  it.each([
    [0, 'Guardou 0,00% do que entrou'],
    [2550, 'Guardou 25,50% do que entrou'],
    [-1234, 'Gastou 12,34% além do que entrou'],
    [null, null],
  ])('hints the savings rate %j as %j', (rate, hint) => {
    expect(savingsHint(rate)).toBe(hint);
  });

  it('hints how the net worth moved since the first snapshot of the year', () => {
    expect(patrimonyHint(['2024-02', 100000], ['2024-12', 150050])).toBe('+R$ 500,50 desde 02/2024');
    expect(patrimonyHint(['2024-02', 100000], ['2024-11', 90000])).toBe('−R$ 100,00 desde 02/2024');
    expect(patrimonyHint(['2024-05', 100000], ['2024-05', 100000])).toBeNull();
    expect(patrimonyHint(null, ['2024-05', 100000])).toBeNull();
    expect(patrimonyHint(null, null)).toBeNull();
  });

  it('tells the best and the tightest month, naming a month that is both once', () => {
    expect(monthStory({ bestMonth: month(2024, 3, 30000), worstMonth: month(2024, 3, 30000), transactionsCount: 1 })).toBe(
      'Melhor mês: Março de 2024 (+R$ 300,00) · 1 lançamentos no ano',
    );
    expect(monthStory({ bestMonth: month(2024, 3, 30000), worstMonth: month(2024, 7, -5000), transactionsCount: 12 })).toBe(
      'Melhor mês: Março de 2024 (+R$ 300,00) · mais apertado: Julho de 2024 (−R$ 50,00) · 12 lançamentos no ano',
    );
    expect(monthStory({ bestMonth: month(2024, 3, 0), worstMonth: month(2025, 3, 0), transactionsCount: 2 })).toBe(
      'Melhor mês: Março de 2024 (R$ 0,00) · mais apertado: Março de 2025 (R$ 0,00) · 2 lançamentos no ano',
    );
    expect(monthStory({ bestMonth: null, worstMonth: null, transactionsCount: 0 })).toBe('0 lançamentos no ano');
  });

  it('lines an expense with its date and category', () => {
    expect(expenseLine('2024-03-05', 'Mercado')).toBe('05/03/2024 · Mercado');
    expect(expenseLine('2024-03-05', null)).toBe('05/03/2024 · Sem categoria');
  });
});

import { describe, expect, it } from 'vitest';
import type { BudgetLine } from '../../api/budgets';
import type { TransactionView } from '../../api/transactions';
import {
  type UpcomingCard,
  budgetTop,
  dateLine,
  greeting,
  greetingLine,
  resultHint,
  upcomingDetail,
  upcomingItems,
  upcomingRange,
  upcomingShown,
} from './dashboardText';

describe('greeting', () => {
  it.each([
    [4, 'Boa noite'],
    [5, 'Bom dia'],
    [11, 'Bom dia'],
    [12, 'Boa tarde'],
    [17, 'Boa tarde'],
    [18, 'Boa noite'],
    [0, 'Boa noite'],
  ])('%i h → %s', (hour, text) => {
    expect(greeting(hour)).toBe(text);
  });

  it('adds the name only when there is one', () => {
    expect(greetingLine(9, 'Família Lima')).toBe('Bom dia, Família Lima');
    expect(greetingLine(9, '  ')).toBe('Bom dia');
    expect(greetingLine(9, null)).toBe('Bom dia');
  });
});

describe('dateLine', () => {
  it.each([
    ['2025-12-13', 'sábado, 13 de dezembro · resumo de dezembro e o que vem pela frente.'],
    ['2025-03-02', 'domingo, 2 de março · resumo de março e o que vem pela frente.'],
    ['2024-02-29', 'quinta-feira, 29 de fevereiro · resumo de fevereiro e o que vem pela frente.'],
  ])('%s', (date, text) => {
    expect(dateLine(date)).toBe(text);
  });
});

describe('resultHint', () => {
  it.each([
    [100000, -25000, 'Gastou 25,00% além do que entrou'],
    [100000, 25000, 'Guardou 25,00% do que entrou'],
    [100000, 0, 'Guardou 0,00% do que entrou'],
    [300000, 100000, 'Guardou 33,33% do que entrou'],
    [0, -5000, null],
  ])('income %i, net %i → %s', (income, net, text) => {
    expect(resultHint(income, net)).toBe(text);
  });
});

function entry(over: Partial<TransactionView>): TransactionView {
  return {
    id: 'x',
    type: 'expense',
    description: 'Luz',
    amount: 1000,
    date: '2025-12-20',
    status: 'pending',
    accountName: 'Conta',
    categoryName: 'Casa',
    splits: [],
    ...over,
  } as TransactionView;
}

function card(over: Partial<UpcomingCard>, ...invoices: Partial<UpcomingCard['invoicesToPay'][number]>[]): UpcomingCard {
  return {
    id: 'c',
    name: 'Nubank',
    active: true,
    autoDebit: false,
    currentInvoice: null,
    invoicesToPay: invoices.map((invoice) => ({ dueDate: '2025-12-15', total: 5000, status: 'closed', referenceMonth: '2025-11', ...invoice })),
    ...over,
  };
}

describe('upcomingItems', () => {
  const today = '2025-12-13';

  it('reads from the first day of the previous month to 15 days ahead', () => {
    expect(upcomingRange(today)).toEqual({ from: '2025-11-01', to: '2025-12-28' });
  });

  it('keeps pending incomes and expenses up to the horizon and invoices due, by date then label', () => {
    const items = upcomingItems(
      [
        entry({ id: '1', description: 'Água', date: '2025-12-20' }),
        entry({ id: '2', description: 'Salário', type: 'income', amount: 500000, date: '2025-12-20', categoryName: null }),
        entry({ id: '3', description: 'Tarde', date: '2025-12-29' }),
        entry({ id: '4', description: 'Feita', status: 'confirmed' }),
        entry({ id: '5', description: 'Transferência', type: 'transfer' }),
        entry({
          id: '6',
          description: 'Mercado',
          date: '2025-12-01',
          splits: [
            { categoryId: 'a', categoryName: 'Alimentação', amount: 600 },
            { categoryId: 'b', categoryName: 'Limpeza', amount: 400 },
          ],
        }),
        entry({ id: '7', description: 'ábaco', date: '2025-12-20', accountName: null }),
      ],
      [
        card({ id: 'a', name: 'Visa', autoDebit: true }, { status: 'overdue', dueDate: '2025-12-10' }),
        card({ id: 'b', name: 'Elo', autoDebit: true }, { status: 'closed' }),
        card({ id: 'c', name: 'Zero' }, { total: 0 }),
        card({ id: 'd', name: 'Longe' }, { dueDate: '2026-01-10' }),
        card({ id: 'e', name: 'Sem fatura' }),
        card({ id: 'f', name: 'Master' }, { dueDate: '2025-12-28' }),
        // An overdue invoice and the one due today, on the same card: both listed.
        card(
          { id: 'g', name: 'Roxo' },
          { status: 'overdue', dueDate: '2025-11-13', referenceMonth: '2025-11', total: 2500 },
          { dueDate: '2025-12-13', referenceMonth: '2025-12', total: 49644 },
        ),
      ],
      today,
    );
    expect(items.map((i) => [i.date, i.label, i.detail, i.amount, i.overdue, i.to])).toEqual([
      ['2025-11-13', 'Fatura Roxo', 'Atrasada', -2500, true, '/cartoes'],
      ['2025-12-01', 'Mercado', 'Alimentação + Limpeza · Conta', -1000, true, '/lancamentos'],
      ['2025-12-10', 'Fatura Visa', 'Atrasada', -5000, true, '/cartoes'],
      ['2025-12-13', 'Fatura Roxo', 'Fechada', -49644, false, '/cartoes'],
      ['2025-12-15', 'Fatura Elo', 'Débito automático', -5000, false, '/cartoes'],
      ['2025-12-20', 'ábaco', 'Casa', -1000, false, '/lancamentos'],
      ['2025-12-20', 'Água', 'Casa · Conta', -1000, false, '/lancamentos'],
      ['2025-12-20', 'Salário', 'Conta', 500000, false, '/lancamentos'],
      ['2025-12-28', 'Fatura Master', 'Fechada', -5000, false, '/cartoes'],
    ]);
  });
});

describe('open invoices among the upcoming items', () => {
  const today = '2025-06-15';
  const open = (over: Partial<NonNullable<UpcomingCard['currentInvoice']>>) => ({
    referenceMonth: '2025-06',
    closingDate: '2025-06-20',
    dueDate: '2025-06-27',
    status: 'open' as const,
    total: 66940,
    ...over,
  });

  it('lists the open invoice of an active card with something in it, due by the horizon', () => {
    const items = upcomingItems(
      [],
      [
        card({ id: 'a', name: 'Azul', currentInvoice: open({}) }),
        card({ id: 'b', name: 'Vazio', currentInvoice: open({ total: 0 }) }),
        card({ id: 'c', name: 'Crédito', currentInvoice: open({ total: -500 }) }),
        card({ id: 'd', name: 'Longe', currentInvoice: open({ dueDate: '2025-07-01' }) }),
        card({ id: 'e', name: 'Arquivado', active: false, currentInvoice: open({}) }),
        card({ id: 'f', name: 'Fechando', currentInvoice: open({ status: 'closed' }) }, { referenceMonth: '2025-06', dueDate: '2025-06-27', total: 1000 }),
        card({ id: 'g', name: 'Débito', autoDebit: true, currentInvoice: open({ dueDate: '2025-06-30', total: 1 }) }),
      ],
      today,
    );
    expect(items.map((i) => [i.date, i.label, i.detail, i.amount, i.overdue, i.to])).toEqual([
      ['2025-06-27', 'Fatura Azul', 'Aberta', -66940, false, '/cartoes'],
      ['2025-06-27', 'Fatura Fechando', 'Fechada', -1000, false, '/cartoes'],
      ['2025-06-30', 'Fatura Débito', 'Aberta', -1, false, '/cartoes'],
    ]);
  });

  it('keeps every card bill among the places shown and fills the rest by date', () => {
    const entries = Array.from({ length: 9 }, (_, i) =>
      entry({ id: String(i), description: `Boleto ${i + 1}`, date: `2025-07-${String(i + 11).padStart(2, '0')}` }),
    );
    const bills = [
      card({ id: 'a', name: 'Azul' }, { dueDate: '2025-07-28', referenceMonth: '2025-07' }),
      card({ id: 'b', name: 'Verde' }, { dueDate: '2025-08-05', referenceMonth: '2025-08' }),
    ];
    const shown = upcomingShown(upcomingItems(entries, bills, '2025-07-28'));
    expect(shown.map((i) => i.label)).toEqual([
      'Boleto 1',
      'Boleto 2',
      'Boleto 3',
      'Boleto 4',
      'Boleto 5',
      'Boleto 6',
      'Fatura Azul',
      'Fatura Verde',
    ]);
    expect(upcomingShown(upcomingItems(entries.slice(0, 3), bills, '2025-07-28'))).toHaveLength(5);
  });
});

describe('budgetTop', () => {
  it('puts the lines without a percentage first, then the most used, five of them', () => {
    const line = (categoryName: string, usedPercent: number | null) => ({ categoryName, usedPercent }) as BudgetLine;
    const top = budgetTop([line('a', 10), line('b', 120), line('c', null), line('d', 80), line('e', 50), line('f', 5)]);
    expect(top.map((l) => l.categoryName)).toEqual(['c', 'b', 'd', 'e', 'a']);
  });
});

describe('upcomingDetail', () => {
  it('says an overdue state once', () => {
    const [invoice, entryItem] = upcomingItems(
      [entry({ id: '1', description: 'Luz', date: '2025-12-02' })],
      [card({ name: 'Visa' }, { status: 'overdue', dueDate: '2025-12-01' })],
      '2025-12-13',
    );
    expect(upcomingDetail(invoice)).toBe('Atrasada');
    expect(upcomingDetail(entryItem)).toBe('Atrasado · Casa · Conta');
  });
});

import { describe, expect, it } from 'vitest';
import {
  type DueItem,
  autoPaidMessage,
  notifiedKeys,
  overdueMessage,
  reminderMessage,
  spendingMessage,
} from './notifications';

const overdue = (cardName: string, n: number) => ({
  cardId: `c${n}`,
  cardName,
  invoiceId: `i${n}`,
  referenceMonth: '2025-02',
  dueDate: '2025-03-05',
  total: 1000 * n,
});

describe('card notifications', () => {
  it('lists each automatic payment with its account when there is one', () => {
    const paid = { cardId: 'a', cardName: 'Auto', referenceMonth: '2025-03', amount: 12345, date: '2025-03-10' };
    expect(autoPaidMessage([{ ...paid, accountName: 'Conta' }])).toEqual({
      title: 'Fatura paga no débito automático',
      lines: ['Auto 03/2025: R$ 123,45 da conta Conta em 10/03/2025'],
    });
    expect(autoPaidMessage([{ ...paid, accountName: 'Conta' }, { ...paid, accountName: null }])).toEqual({
      title: '2 faturas pagas no débito automático',
      lines: ['Auto 03/2025: R$ 123,45 da conta Conta em 10/03/2025', 'Auto 03/2025: R$ 123,45 em 10/03/2025'],
    });
  });

  it('lists four overdue invoices, with a blank before the month, and counts the rest', () => {
    expect(overdueMessage([overdue('Visa', 1)])).toEqual({
      title: 'Fatura atrasada',
      lines: ['Visa 02/2025: R$ 10,00 (venceu 05/03/2025)'],
    });
    const six = overdueMessage([1, 2, 3, 4, 5, 6].map((n) => overdue(`C${n}`, n)));
    expect(six.title).toBe('6 faturas atrasadas');
    expect(six.lines).toHaveLength(5);
    expect(six.lines[3]).toBe('C4 02/2025: R$ 40,00 (venceu 05/03/2025)');
    expect(six.lines[4]).toBe('e mais 2');
  });
});

describe('spending alerts', () => {
  it('writes one line per category', () => {
    const alert = { categoryId: 'm', name: 'Mercado', color: null, spent: 16000, typical: 11000, aboveBp: 4545, months: 3 };
    expect(spendingMessage([alert])).toEqual({
      title: 'Gasto acima do normal',
      lines: ['Mercado: R$ 160,00 até agora, 45,45% acima do normal (R$ 110,00)'],
    });
    expect(spendingMessage([alert, { ...alert, categoryId: null, name: 'Sem categoria' }]).title).toBe(
      '2 categorias acima do normal',
    );
  });

  it.each([
    ['nothing stored', null, []],
    ['this month', '{"month":"2025-03","keys":["a","__sem-categoria__"]}', ['a', '__sem-categoria__']],
    ['another month', '{"month":"2025-02","keys":["a"]}', []],
    ['not JSON', 'sim', []],
    ['JSON of another shape', '[1,2]', []],
    ['keys that are not a list', '{"month":"2025-03","keys":"a"}', []],
    ['null', 'null', []],
  ])('reads the notified categories: %s', (_, stored, keys) => {
    expect(notifiedKeys(stored, '2025-03')).toEqual(keys);
  });
});

describe('due-date reminder', () => {
  const day = '2025-03-11';
  const item = (label: string, amount: number | null, date: string, overdue = false): DueItem => ({ label, amount, date, overdue });

  it('lists what is to be paid, overdue first, then by date, four lines and the rest counted', () => {
    const message = reminderMessage(
      [
        item('Escola', -30000, '2025-03-13'),
        item('Salário', 500000, '2025-03-05', true),
        item('Luz', -9000, '2025-03-08', true),
        item('Internet', -10000, day),
        item('Fatura Visa', -5000, '2025-03-05', true),
        item('Parcela Financiamento', null, '2025-03-12'),
        item('Fatura Master', -7000, '2025-03-07', true),
        item('Condomínio', -40000, '2025-03-14'),
      ],
      day,
    );
    expect(message).toEqual({
      title: '3 contas atrasadas e vencimentos próximos',
      lines: [
        'Fatura Visa: R$ 50,00 (atrasado)',
        'Fatura Master: R$ 70,00 (atrasado)',
        'Luz: R$ 90,00 (atrasado)',
        'Internet: R$ 100,00 (hoje)',
        'e mais 3',
      ],
    });
  });

  it('names the titles by count and never marks a debt installment as overdue', () => {
    expect(reminderMessage([item('Luz', -9000, '2025-03-01', true)], day)?.title).toBe(
      '1 conta atrasada e vencimentos próximos',
    );
    expect(reminderMessage([item('Parcela Financiamento', null, '2025-03-12')], day)).toEqual({
      title: '1 vencimento próximo',
      lines: ['Parcela Financiamento (12/03/2025)'],
    });
    expect(
      reminderMessage([item('Parcela Carro', null, '2025-03-02'), item('Parcela Casa', null, day)], day),
    ).toEqual({ title: '2 vencimentos próximos', lines: ['Parcela Carro (02/03/2025)', 'Parcela Casa (hoje)'] });
  });

  it('has nothing to say about incomes alone', () => {
    expect(reminderMessage([], day)).toBeNull();
    expect(reminderMessage([item('Salário', 500000, day)], day)).toBeNull();
  });
});

import { describe, expect, it } from 'vitest';
import type { TransactionView } from '../../api/transactions';
import { IMPORT_NOTE, amountText, checkEntryDraft, checkSplits, splitRemainder, chooseType, draftFrom, newEntryDraft, signedAmount } from './entryDraft';

const entry = (over: Partial<TransactionView>): TransactionView =>
  ({
    id: 't1',
    type: 'expense',
    description: 'Aluguel',
    amount: 123456,
    date: '2025-01-31',
    status: 'confirmed',
    accountId: 'a1',
    destinationAccountId: null,
    categoryId: 'c1',
    responsibleUserId: null,
    notes: null,
    tags: [{ id: 'g1', name: 'casa' }],
    splits: [],
    ...over,
  }) as TransactionView;

describe('entry draft', () => {
  it('checks the amount, the date and the account in that order', () => {
    const base = { ...newEntryDraft('2025-03', '2025-03-15'), accountId: 'a1' };
    const cases: [Partial<typeof base>, string][] = [
      [{ amount: '' }, 'Informe o valor em reais, por exemplo 1.234,56.'],
      [{ amount: '12,345' }, 'Informe o valor em reais, por exemplo 1.234,56.'],
      [{ amount: '0,00', date: 'x' }, 'O valor deve ser maior que zero.'],
      [{ amount: '1,00', date: '2025-02-30', accountId: '' }, 'Informe uma data válida.'],
      [{ amount: '1,00', accountId: '' }, 'Escolha a conta.'],
      [{ amount: '1,00', accountId: '', type: 'transfer' }, 'Escolha a conta de origem.'],
    ];
    for (const [over, error] of cases) expect(checkEntryDraft({ ...base, ...over })).toEqual({ error });
  });

  it('writes the input: centavos, trimmed notes, no category on a transfer', () => {
    const draft = { ...newEntryDraft('2025-03', '2025-03-15'), amount: '1.234,56', accountId: 'a1', categoryId: 'c1', notes: '  ' };
    expect(checkEntryDraft(draft)).toEqual({
      input: expect.objectContaining({ amount: 123456, categoryId: 'c1', notes: null, status: 'confirmed', destinationAccountId: null }),
    });
    const transfer = { ...draft, type: 'transfer' as const, destinationAccountId: 'a2', pending: true };
    expect(checkEntryDraft(transfer)).toEqual({
      input: expect.objectContaining({ categoryId: null, destinationAccountId: 'a2', status: 'pending' }),
    });
    expect(chooseType(draft, 'transfer').categoryId).toBe('');
  });

  it('dates a new draft today in the current month, else on the first day', () => {
    expect(newEntryDraft('2025-03', '2025-03-15').date).toBe('2025-03-15');
    expect(newEntryDraft('2024-12', '2025-03-15').date).toBe('2024-12-01');
  });

  it('copies an entry for a duplicate, a repeat and an edit', () => {
    const imported = entry({ notes: IMPORT_NOTE, status: 'pending', type: 'redemption' });
    expect(draftFrom(imported, 'repeat', '2025-03-15')).toMatchObject({
      type: 'income',
      date: '2025-02-28',
      amount: '1234,56',
      notes: '',
      pending: false,
      tags: ['g1'],
    });
    expect(draftFrom(imported, 'duplicate', '2025-03-15').date).toBe('2025-03-15');
    expect(draftFrom(imported, 'edit', '2025-03-15')).toMatchObject({ date: '2025-01-31', pending: true, notes: IMPORT_NOTE });
    expect(draftFrom(entry({ notes: 'feira' }), 'duplicate', '2025-03-15').notes).toBe('feira');
  });

  it('checks the parts of a split in order and tells the remainder', () => {
    const part = (categoryId: string, amount: string) => ({ categoryId, amount });
    const cases: [ReturnType<typeof part>[], string][] = [
      [[part('c1', '100,00')], 'A divisão precisa de pelo menos duas partes.'],
      [Array.from({ length: 11 }, () => part('c1', '1,00')), 'A divisão pode ter no máximo 10 partes.'],
      [[part('c1', '60,00'), part('', '40,00')], 'Escolha a categoria da parte 2.'],
      [[part('c1', '0'), part('c2', '40,00')], 'Informe o valor da parte 1.'],
      [[part('c1', '60,00'), part('c2', '30,00')], 'As partes somam R$ 90,00, mas o valor é R$ 100,00.'],
    ];
    for (const [parts, error] of cases) expect(checkSplits(10000, parts)).toEqual({ error });
    expect(checkSplits(10000, [part('c1', '60,00'), part('c2', '40')])).toEqual({
      splits: [
        { categoryId: 'c1', amount: 6000 },
        { categoryId: 'c2', amount: 4000 },
      ],
    });
    expect(splitRemainder('100,00', [part('c1', '60,00'), part('c2', '30,00'), part('', '')])).toBe(1000);
    expect(splitRemainder('100,00', [part('c1', '60,00'), part('c2', 'x')])).toBeUndefined();
    const draft = { ...newEntryDraft('2025-03', '2025-03-15'), amount: '100,00', accountId: 'a1', categoryId: 'c9' };
    const split = { ...draft, splits: [part('c1', '60,00'), part('c2', '40,00')] };
    expect(checkEntryDraft(split)).toEqual({ input: expect.objectContaining({ categoryId: null, splits: [{ categoryId: 'c1', amount: 6000 }, { categoryId: 'c2', amount: 4000 }] }) });
    expect(chooseType(split, 'income').splits).toEqual([]);
  });

  it('signs the amount by type', () => {
    expect(signedAmount('expense', 123456)).toBe('\u2212R$ 1.234,56');
    expect(signedAmount('income', 5)).toBe('+R$ 0,05');
    expect(signedAmount('transfer', 100)).toBe('R$ 1,00');
    expect(signedAmount('card_payment', 100)).toBe('\u2212R$ 1,00');
    expect(amountText(5)).toBe('0,05');
  });
});

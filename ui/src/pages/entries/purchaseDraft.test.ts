import { describe, expect, it } from 'vitest';
import { type EntryDraft, newEntryDraft } from './entryDraft';
import { checkEntryForm, installmentCount, installmentsLabel } from './purchaseDraft';

const base = (change: Partial<EntryDraft>): EntryDraft => ({
  ...newEntryDraft('2025-12', '2025-12-15'),
  description: 'Geladeira',
  ...change,
});

describe('checkEntryForm', () => {
  it('sends a card purchase with its installments and no account', () => {
    const out = checkEntryForm(base({ amount: '1.200,00', creditCardId: 'c1', installments: '3', categoryId: 'k1' }), false, 'p1');
    expect(out).toEqual({
      kind: 'purchase',
      input: {
        creditCardId: 'c1',
        description: 'Geladeira',
        amount: 120000,
        date: '2025-12-15',
        categoryId: 'k1',
        responsibleUserId: null,
        installments: 3,
        splits: [],
        tags: [],
      },
      projectId: 'p1',
    });
  });

  it('checks a purchase in order and sends an empty category when split', () => {
    const purchase = (change: Partial<EntryDraft>) => checkEntryForm(base({ creditCardId: 'c1', ...change }), false, null);
    expect(purchase({ amount: '' })).toEqual({ error: 'Informe o valor em reais, por exemplo 1.234,56.' });
    expect(purchase({ amount: '0,00' })).toEqual({ error: 'O valor deve ser maior que zero.' });
    expect(purchase({ amount: '10,00', date: '2025-02-30' })).toEqual({ error: 'Informe uma data válida.' });
    expect(purchase({ amount: '100,00', splits: [{ categoryId: 'a', amount: '60,00' }, { categoryId: 'b', amount: '30,00' }] })).toEqual({
      error: 'As partes somam R$ 90,00, mas o valor é R$ 100,00.',
    });
    const split = purchase({ amount: '100,00', categoryId: 'x', splits: [{ categoryId: 'a', amount: '60,00' }, { categoryId: 'b', amount: '40,00' }] });
    expect(split).toMatchObject({ kind: 'purchase', input: { categoryId: '', splits: [{ categoryId: 'a', amount: 6000 }, { categoryId: 'b', amount: 4000 }] } });
  });

  it('sends only the changes of an existing purchase', () => {
    const out = checkEntryForm(base({ amount: '1200,00', creditCardId: 'c1', categoryId: 'k2', responsibleUserId: 'u1', tags: ['t'] }), true, null);
    expect(out).toEqual({
      kind: 'purchase-changes',
      changes: { description: 'Geladeira', categoryId: 'k2', responsibleUserId: 'u1', splits: [], tags: ['t'] },
      projectId: null,
    });
    expect(checkEntryForm(base({ amount: 'x' }), true, null)).toEqual({ error: 'Informe o valor em reais, por exemplo 1.234,56.' });
  });

  it('sends any other entry as a transaction, asking for the account', () => {
    expect(checkEntryForm(base({ amount: '10,00' }), false, null)).toEqual({ error: 'Escolha a conta.' });
    expect(checkEntryForm(base({ amount: '10,00', accountId: 'a1' }), false, 'p')).toMatchObject({ kind: 'transaction', projectId: 'p' });
  });
});

describe('installments', () => {
  it('reads the count, 1 when unreadable, and labels it', () => {
    expect([installmentCount('3'), installmentCount(''), installmentCount('abc')]).toEqual([3, 1, 1]);
    expect([installmentsLabel(1), installmentsLabel(12)]).toEqual(['À vista', '12x']);
  });
});

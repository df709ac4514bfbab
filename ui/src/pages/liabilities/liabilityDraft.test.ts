import { describe, expect, it } from 'vitest';
import type { CategoryChoice } from '../../api/liabilities';
import {
  CATEGORY_MESSAGE,
  DUE_DAY_MESSAGE,
  EXTRA_CATEGORY_PARTS,
  ORIGINAL_MESSAGE,
  PAID_AMOUNT_MESSAGE,
  PAID_MESSAGE,
  PAYMENT_CATEGORY_PARTS,
  REDUCTION_MESSAGE,
  TOTAL_MESSAGE,
  BALANCE_MESSAGE,
  checkLiabilityDraft,
  checkPaymentDraft,
  defaultCategory,
  expenseCategories,
  newLiabilityDraft,
  rateText,
} from './liabilityDraft';

const draft = (patch: Partial<ReturnType<typeof newLiabilityDraft>>) => ({
  ...newLiabilityDraft(),
  name: 'Carro',
  originalAmount: '50.000,00',
  currentBalance: '40.000,00',
  ...patch,
});

describe('debt form', () => {
  it.each([
    [{ originalAmount: 'abc' }, ORIGINAL_MESSAGE],
    [{ originalAmount: '-1,00' }, ORIGINAL_MESSAGE],
    [{ currentBalance: '' }, BALANCE_MESSAGE],
    [{ totalInstallments: '12,5' }, TOTAL_MESSAGE],
    [{ totalInstallments: '1234567' }, TOTAL_MESSAGE],
    [{ paidInstallments: '-1' }, PAID_MESSAGE],
    [{ dueDay: '1.5' }, DUE_DAY_MESSAGE],
    // The first failing check wins.
    [{ originalAmount: 'x', totalInstallments: 'y' }, ORIGINAL_MESSAGE],
  ])('refuses %o', (patch, message) => {
    expect(checkLiabilityDraft(draft(patch))).toEqual({ error: message });
  });

  it('sends blanks as null or 0 and the rate trimmed as typed', () => {
    expect(checkLiabilityDraft(draft({ paidInstallments: '', rate: ' 0,7974 ', firstDueDate: '2025-01-10' }))).toEqual({
      input: {
        name: 'Carro',
        type: 'financing',
        originalAmount: 5000000,
        currentBalance: 4000000,
        totalInstallments: null,
        paidInstallments: 0,
        interestRateMonthly: '0,7974',
        dueDay: null,
        responsibleUserId: null,
        amortization: 'none',
        firstDueDate: null,
      },
    });
    const price = checkLiabilityDraft(
      draft({ amortization: 'price', totalInstallments: '999999', firstDueDate: '2025-01-10', dueDay: '10' }),
    );
    expect(price).toMatchObject({ input: { totalInstallments: 999999, firstDueDate: '2025-01-10', dueDay: 10 } });
  });
});

describe('payment form', () => {
  const base = { reduction: '850,00', date: '2025-03-10', accountId: '', paidAmount: '', categoryId: '' };
  it.each([
    [{ reduction: '0' }, REDUCTION_MESSAGE],
    [{ reduction: '' }, REDUCTION_MESSAGE],
    [{ date: '2025-02-30' }, 'Informe uma data de pagamento válida.'],
    [{ accountId: 'a', paidAmount: '0' }, PAID_AMOUNT_MESSAGE],
    [{ accountId: 'a', categoryId: '' }, CATEGORY_MESSAGE],
  ])('refuses %o', (patch, message) => {
    expect(checkPaymentDraft({ ...base, ...patch })).toEqual({ error: message });
  });

  it('sends the reduction as the amount paid when left blank, and nothing of the account without one', () => {
    expect(checkPaymentDraft({ ...base, accountId: 'a', categoryId: 'c' })).toEqual({
      input: { amount: 85000, date: '2025-03-10', accountId: 'a', categoryId: 'c', paidAmount: 85000 },
    });
    expect(checkPaymentDraft({ ...base, paidAmount: '999,00', categoryId: 'c' })).toEqual({
      input: { amount: 85000, date: '2025-03-10' },
    });
  });
});

describe('rates and categories', () => {
  it.each([
    [7974, null, '0,7974% a.m.'],
    [19900, 199, '1,99% a.m.'],
    [10000, 100, '1,00% a.m.'],
    [null, 250, '2,50% a.m.'],
    [null, null, null],
  ])('ppm %s, bp %s reads %s', (ppm, bp, text) => {
    expect(rateText({ interestRateMonthlyPpm: ppm, interestRateMonthlyBp: bp })).toBe(text);
  });

  const cat = (id: string, name: string, kind = 'expense', active = true): CategoryChoice => ({
    id,
    name,
    kind,
    active,
    parentId: null,
  });
  const all = [
    cat('1', 'Parcelas do carro'),
    cat('2', 'Empréstimos'),
    cat('3', 'Alimentação'),
    cat('4', 'Dívidas antigas', 'expense', false),
    cat('5', 'Financiamento', 'income'),
  ];

  it('picks the first matching active expense category by name', () => {
    const sorted = expenseCategories(all);
    expect(sorted.map((c) => c.name)).toEqual(['Alimentação', 'Empréstimos', 'Parcelas do carro']);
    expect(defaultCategory(sorted, PAYMENT_CATEGORY_PARTS)).toBe('2');
    expect(defaultCategory(sorted.filter((c) => c.id !== '2'), PAYMENT_CATEGORY_PARTS)).toBe('1');
    expect(defaultCategory(sorted.filter((c) => c.id !== '2'), EXTRA_CATEGORY_PARTS)).toBeNull();
    expect(defaultCategory([cat('9', 'FINANCIAMENTO casa')], EXTRA_CATEGORY_PARTS)).toBe('9');
  });
});

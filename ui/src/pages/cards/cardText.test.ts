import { describe, expect, it } from 'vitest';
import type { CardSummary, InvoiceSummary } from '../../api/cards';
import type { Category } from '../../api/categories';
import {
  amountToPay,
  anticipationChoices,
  cardDraftFrom,
  chargesCategory,
  checkAnticipation,
  checkCardDraft,
  checkLateFees,
  checkNewPurchase,
  checkPayment,
  checkPrepayment,
  checkRefund,
  creditAheadLine,
  expenseOptions,
  minimumPayment,
  newCardDraft,
  newPurchaseDraft,
  usageTone,
  usedShare,
} from './cardText';

const card = (change: Partial<CardSummary> = {}): CardSummary => ({
  id: 'c',
  name: 'Roxinho',
  institution: null,
  brand: null,
  creditLimit: 100000,
  closingDay: 25,
  dueDay: 5,
  ownerUserId: null,
  paymentAccountId: 'a',
  paymentAccountName: 'Itaú',
  autoDebit: false,
  autoDebitSince: null,
  businessDays: true,
  minimumPercentBp: 1500,
  active: true,
  used: 0,
  available: 100000,
  overLimit: false,
  currentInvoice: null,
  invoiceToPay: null,
  invoicesToPay: [],
  ...change,
});

const invoice = (change: Partial<InvoiceSummary> = {}): InvoiceSummary => ({
  id: 'i',
  referenceMonth: '2025-12',
  closingDate: '2025-12-01',
  dueDate: '2025-12-10',
  status: 'closed',
  total: 100000,
  paymentDate: null,
  paidAmount: null,
  paymentAccountName: null,
  carriedOut: 0,
  carriedToMonth: null,
  carriedOutParts: 0,
  prepaid: 0,
  credits: 0,
  pendingPayment: null,
  carryoversIn: [],
  creditAhead: 0,
  installments: [],
  ...change,
});

describe('what is paid on an invoice', () => {
  it('takes the surplus of the earlier invoices off the total', () => {
    // 300,00 bought; 150,00 in favour on the invoice before.
    const next = invoice({ total: 30000, creditAhead: 15000 });
    expect(amountToPay(next)).toBe(15000);
    expect(creditAheadLine(next)).toBe(
      'Já descontados R$ 150,00 de saldo a favor da fatura anterior, que passam para esta ao fechar.',
    );
    expect(amountToPay(invoice({ total: 30000 }))).toBe(30000);
    expect(creditAheadLine(invoice({ total: 30000 }))).toBeNull();
  });
});

describe('use of the limit', () => {
  it.each([
    [0, 0, 0],
    [50000, 0, 0],
    [85000, 100000, 85],
    [150000, 100000, 100],
    [-20000, 100000, 0],
  ])('used %i of %i is %i %%', (used, limit, share) => {
    expect(usedShare(used, limit)).toBe(share);
  });

  it('is amber from 80 % and red over the limit', () => {
    expect(usageTone(card({ used: 79000 }))).toBe('normal');
    expect(usageTone(card({ used: 85000 }))).toBe('high');
    expect(usageTone(card({ used: 120000, overLimit: true }))).toBe('over');
  });
});

describe('card form', () => {
  const ok = { ...newCardDraft(), name: 'Roxinho', paymentAccountId: 'a' };

  it('reads the minimum as basis points and shows it back without ",00"', () => {
    expect(checkCardDraft({ ...ok, minimum: '100' })).toMatchObject({ input: { minimumPercentBp: 10000 } });
    expect(checkCardDraft({ ...ok, minimum: '15,5' })).toMatchObject({ input: { minimumPercentBp: 1550 } });
    expect(checkCardDraft({ ...ok, minimum: '' })).toMatchObject({ input: { minimumPercentBp: 0 } });
    expect(checkCardDraft({ ...ok, minimum: '100,01' })).toEqual({ error: 'O pagamento mínimo vai de 0% a 100% da fatura.' });
    expect(cardDraftFrom(card({ minimumPercentBp: 1500 })).minimum).toBe('15');
    expect(cardDraftFrom(card({ minimumPercentBp: 1550 })).minimum).toBe('15,50');
    expect(cardDraftFrom(card({ creditLimit: 500000 })).creditLimit).toBe('5.000,00');
  });

  it('checks the limit, then the payment account', () => {
    expect(checkCardDraft({ ...ok, creditLimit: '-1,00' })).toEqual({ error: 'Informe o limite em reais, por exemplo 5.000,00.' });
    expect(checkCardDraft({ ...ok, paymentAccountId: '' })).toEqual({ error: 'Escolha a conta de onde sai o pagamento da fatura.' });
    expect(checkCardDraft({ ...ok, institution: '  ', brand: ' Visa ' })).toMatchObject({
      input: { creditLimit: 0, closingDay: 25, dueDay: 5, institution: null, brand: 'Visa', businessDays: true, ownerUserId: null },
    });
  });
});

describe('invoice payment', () => {
  const draft = { accountId: 'a', date: '2025-12-15', amount: '400,00', interest: '10,00', iof: '', chargesCategoryId: '', plan: 1 };

  it('rounds the minimum up to the centavo', () => {
    expect(minimumPayment(100000, 1500)).toBe(15000);
    expect(minimumPayment(100001, 1500)).toBe(15001);
  });

  it('sends charges only for a partial payment, the plan only from 2', () => {
    expect(checkPayment(draft, 100000)).toEqual({
      input: { accountId: 'a', date: '2025-12-15', amount: 40000, interest: 1000, iof: 0, chargesCategoryId: null, planInstallments: null },
    });
    expect(checkPayment({ ...draft, plan: 3, chargesCategoryId: 'k' }, 100000)).toMatchObject({ input: { planInstallments: 3, chargesCategoryId: 'k' } });
    expect(checkPayment({ ...draft, interest: '', chargesCategoryId: 'k' }, 100000)).toMatchObject({ input: { chargesCategoryId: null } });
    expect(checkPayment({ ...draft, amount: '1.000,00', plan: 3, chargesCategoryId: 'k' }, 100000)).toMatchObject({
      input: { interest: null, iof: null, chargesCategoryId: null, planInstallments: null },
    });
  });

  it('checks in order', () => {
    expect(checkPayment({ ...draft, date: '' }, 100000)).toEqual({ error: 'Informe uma data válida.' });
    expect(checkPayment({ ...draft, amount: '0' }, 100000)).toEqual({ error: 'Informe quanto pagar, por exemplo 1.234,56.' });
    expect(checkPayment({ ...draft, amount: '1.000,01' }, 100000)).toEqual({ error: 'O pagamento não pode ser maior que o total da fatura.' });
    expect(checkPayment({ ...draft, interest: '-1' }, 100000)).toEqual({ error: 'Informe os juros em reais, ou deixe em branco.' });
    expect(checkPayment({ ...draft, iof: 'x' }, 100000)).toEqual({ error: 'Informe o IOF em reais, ou deixe em branco.' });
  });

  it('picks a charges category by its name', () => {
    const list = [
      { id: '1', name: 'Mercado', kind: 'expense', parentId: null, active: true },
      { id: '2', name: 'Juros e tarifas', kind: 'expense', parentId: null, active: true },
      { id: '3', name: 'Salário', kind: 'income', parentId: null, active: true },
    ] as Category[];
    const options = expenseOptions(list);
    expect(options.map((o) => o.label)).toEqual(['Juros e tarifas', 'Mercado']);
    expect(chargesCategory(options)).toBe('2');
    expect(chargesCategory(options.filter((o) => o.id === '1'))).toBe('');
  });
});

describe('prepayment and late fees', () => {
  it('refuses a future date and the whole of a closed invoice', () => {
    const draft = { accountId: '', date: '2025-12-15', amount: '1.000,00' };
    expect(checkPrepayment({ ...draft, date: '2025-12-16' }, invoice(), '2025-12-15')).toEqual({
      error: 'O adiantamento não pode ter data futura: o dinheiro sai da conta na hora.',
    });
    expect(checkPrepayment(draft, invoice(), '2025-12-15')).toEqual({ error: 'Para quitar a fatura fechada, use "Confirmar pagamento".' });
    expect(checkPrepayment(draft, invoice({ status: 'open' }), '2025-12-15')).toEqual({
      input: { invoiceId: 'i', accountId: null, date: '2025-12-15', amount: 100000 },
    });
  });

  it('asks for a fine or interest, a date and a category', () => {
    const draft = { fine: '', interest: '', date: '2025-12-15', categoryId: 'k' };
    expect(checkLateFees(draft)).toEqual({ error: 'Informe o valor da multa ou dos juros.' });
    expect(checkLateFees({ ...draft, fine: 'x' })).toEqual({ error: 'Informe a multa em reais, ou deixe em branco.' });
    expect(checkLateFees({ ...draft, fine: '20', categoryId: '' })).toEqual({ error: 'Escolha a categoria.' });
    expect(checkLateFees({ ...draft, fine: '20', interest: '3,50' })).toEqual({ input: { fine: 2000, interest: 350, categoryId: 'k', date: '2025-12-15' } });
  });
});

describe('purchases', () => {
  it('offers the last installments and sends their numbers', () => {
    expect(anticipationChoices(3, 10).map((c) => c.label)).toEqual([
      'A última (10/10)',
      'As últimas 2',
      'As últimas 3',
      'As últimas 4',
      'As últimas 5',
      'As últimas 6',
      'As últimas 7',
    ]);
    expect(checkAnticipation(7, 10, '')).toEqual({ input: { numbers: [4, 5, 6, 7, 8, 9, 10], discount: null } });
    expect(checkAnticipation(2, 10, '5,00')).toEqual({ input: { numbers: [9, 10], discount: 500 } });
    expect(checkAnticipation(2, 10, '-1')).toEqual({ error: 'Informe o desconto em reais, ou deixe em branco.' });
  });

  it('sends a blank refund description as null', () => {
    expect(checkRefund({ amount: '50,00', date: '2025-12-15', description: '  ' })).toEqual({ input: { amount: 5000, date: '2025-12-15', description: null } });
    expect(checkRefund({ amount: '', date: '2025-12-15', description: '' })).toEqual({ error: 'Informe o valor do estorno.' });
  });

  it('checks a new purchase', () => {
    const draft = { ...newPurchaseDraft('2025-12-15'), description: 'Sofá', amount: '300,00', installments: '3', categoryId: 'k' };
    expect(checkNewPurchase({ ...draft, amount: '0' }, 'c')).toEqual({ error: 'Informe o valor da compra em reais, por exemplo 1.234,56.' });
    expect(checkNewPurchase(draft, 'c')).toMatchObject({ input: { creditCardId: 'c', amount: 30000, installments: 3, categoryId: 'k', responsibleUserId: null } });
  });
});

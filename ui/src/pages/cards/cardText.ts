// What the cards pages compute before showing or sending anything: invoice states, the use of the
// limit, the card draft and its checks, and the checks of the invoice and purchase forms.
import type { AccountView } from '../../api/accounts';
import type {
  AnticipateInput,
  CardInput,
  CardSummary,
  InvoiceStatus,
  InvoiceSummary,
  LateFeesInput,
  PaymentInput,
  PrepaymentInput,
  PurchaseInput,
  RefundInput,
} from '../../api/cards';
import type { Category } from '../../api/categories';
import type { SplitInput } from '../../api/transactions';
import { parseDate } from '../../lib/dates';
import type { Checked } from '../../lib/form';
import { formatMoney, parseMoney } from '../../lib/format';
import { categoryPath, compareNames } from '../../stores/categories';
import { type SplitDraft, checkSplits } from '../entries/entryDraft';
import { installmentCount } from '../entries/purchaseDraft';

/** What a form sends, or the first check that failed. */
export type { Checked } from '../../lib/form';

export const STATUS_LABELS: Record<InvoiceStatus, string> = {
  open: 'Aberta',
  closed: 'Fechada',
  overdue: 'Atrasada',
  paid: 'Paga',
  partially_paid: 'Paga em parte',
};

/** A closed or overdue invoice waits for its payment. */
export const isDue = (i: InvoiceSummary) => i.status === 'closed' || i.status === 'overdue';
/** A closed invoice that its credits cover: nothing to pay, nothing late. */
export const isSettled = (i: InvoiceSummary) => isDue(i) && i.total <= 0;
/**
 * What the family will pay on the invoice, as the calendar and the forecast count it: its total
 * less the surplus of the earlier unpaid invoices that it takes when they close.
 */
export const amountToPay = (i: InvoiceSummary) => i.total - i.creditAhead;
/** The line that tells where that surplus comes from, or null without one. */
export function creditAheadLine(i: InvoiceSummary): string | null {
  if (i.creditAhead <= 0) return null;
  return `Já descontados ${formatMoney(i.creditAhead)} de saldo a favor da fatura anterior, que passam para esta ao fechar.`;
}
/** A paid or partly paid invoice no longer changes. */
export const isPaid = (i: InvoiceSummary) => i.status === 'paid' || i.status === 'partially_paid';
/** Paid after its due date. */
export const paidLate = (i: InvoiceSummary) => isPaid(i) && !!i.paymentDate && i.paymentDate > i.dueDate;
/** A closed invoice that the automatic debit will pay on its due date. */
export const autoDebitAhead = (i: InvoiceSummary, card: CardSummary) =>
  i.status === 'closed' && !!card.autoDebitSince && i.dueDate >= card.autoDebitSince;

/**
 * The share of the limit in use, 0 to 100: 0 without a limit. With credits above the debts the
 * use is negative, which shows as an empty bar.
 */
export function usedShare(used: number, limit: number): number {
  if (limit <= 0) return 0;
  return Math.min(100, Math.max(0, Math.round((used / limit) * 100)));
}

/** The bar's colour: red over the limit, amber from 80 %, else the primary colour. */
export function usageTone(card: Pick<CardSummary, 'used' | 'creditLimit' | 'overLimit'>): 'over' | 'high' | 'normal' {
  if (card.overLimit) return 'over';
  return usedShare(card.used, card.creditLimit) >= 80 ? 'high' : 'normal';
}

/** The card form as typed. */
export interface CardDraft {
  name: string;
  institution: string;
  brand: string;
  creditLimit: string;
  closingDay: string;
  dueDay: string;
  ownerUserId: string;
  paymentAccountId: string;
  autoDebit: boolean;
  businessDays: boolean;
  minimum: string;
}

export function newCardDraft(): CardDraft {
  return {
    name: '',
    institution: '',
    brand: '',
    creditLimit: '0,00',
    closingDay: '25',
    dueDay: '5',
    ownerUserId: '',
    paymentAccountId: '',
    autoDebit: false,
    businessDays: true,
    minimum: '15',
  };
}

/** A percentage in basis points as typed by hand: 1500 → "15", 1550 → "15,50". */
export function percentText(bp: number): string {
  const text = formatMoney(bp, { symbol: false });
  return text.endsWith(',00') ? text.slice(0, -3) : text;
}

export function cardDraftFrom(card: CardSummary): CardDraft {
  return {
    name: card.name,
    institution: card.institution ?? '',
    brand: card.brand ?? '',
    creditLimit: formatMoney(card.creditLimit, { symbol: false }),
    closingDay: String(card.closingDay),
    dueDay: String(card.dueDay),
    ownerUserId: card.ownerUserId ?? '',
    paymentAccountId: card.paymentAccountId ?? '',
    autoDebit: card.autoDebit,
    businessDays: card.businessDays,
    minimum: percentText(card.minimumPercentBp),
  };
}

const dayOf = (text: string) => {
  const n = Number(text.trim());
  return Number.isInteger(n) ? n : 0;
};

export function checkCardDraft(draft: CardDraft): { input: CardInput } | { error: string } {
  const limit = parseMoney(draft.creditLimit);
  if (limit === undefined || limit < 0) return { error: 'Informe o limite em reais, por exemplo 5.000,00.' };
  if (!draft.paymentAccountId) return { error: 'Escolha a conta de onde sai o pagamento da fatura.' };
  // Read as money, the percentage's centavos are its basis points: 15 → 1500, 15,5 → 1550.
  const minimum = draft.minimum.trim() === '' ? 0 : parseMoney(draft.minimum);
  if (minimum === undefined || minimum < 0 || minimum > 10000) return { error: 'O pagamento mínimo vai de 0% a 100% da fatura.' };
  return {
    input: {
      name: draft.name,
      institution: draft.institution.trim() || null,
      brand: draft.brand.trim() || null,
      creditLimit: limit,
      closingDay: dayOf(draft.closingDay),
      dueDay: dayOf(draft.dueDay),
      ownerUserId: draft.ownerUserId || null,
      paymentAccountId: draft.paymentAccountId,
      autoDebit: draft.autoDebit,
      businessDays: draft.businessDays,
      minimumPercentBp: minimum,
    },
  };
}

/** The active expense categories plus the given ones even when archived, by label. */
export function expenseOptions(list: readonly Category[], own: (string | null | undefined)[] = []): { id: string; label: string }[] {
  return list
    .filter((c) => c.kind === 'expense' && (c.active || own.includes(c.id)))
    .map((c) => ({ id: c.id, label: `${categoryPath(c, list)}${c.active ? '' : ' (arquivada)'}` }))
    .sort((a, b) => compareNames(a.label, b.label));
}

const CHARGE_WORDS = ['juros', 'encargo', 'tarifa', 'taxa', 'iof', 'banc'];

/** The first expense category that looks like bank charges, or empty. */
export function chargesCategory(options: { id: string; label: string }[]): string {
  const found = options.find((o) => {
    const label = o.label.toLocaleLowerCase('pt-BR');
    return CHARGE_WORDS.some((w) => label.includes(w));
  });
  return found?.id ?? '';
}

/** The account an invoice is paid from: the card's payment account when active, else the first active one. */
export function defaultPaymentAccount(card: CardSummary, accounts: AccountView[]): string {
  const active = accounts.filter((a) => a.active);
  if (card.paymentAccountId && active.some((a) => a.id === card.paymentAccountId)) return card.paymentAccountId;
  return active[0]?.id ?? '';
}

/** The minimum payment, rounded up to the centavo. */
export function minimumPayment(total: number, bp: number): number {
  return Math.ceil((total * bp) / 10000);
}

/** A typed charge where blank counts as zero; undefined when unreadable or negative. */
function optionalAmount(text: string): number | undefined {
  if (text.trim() === '') return 0;
  const value = parseMoney(text);
  return value === undefined || value < 0 ? undefined : value;
}

export interface PaymentDraft {
  accountId: string;
  date: string;
  amount: string;
  interest: string;
  iof: string;
  chargesCategoryId: string;
  plan: number;
}

/** Whether the typed amount pays only part of the total. */
export function isPartial(draft: PaymentDraft, total: number): boolean {
  const amount = parseMoney(draft.amount);
  return amount !== undefined && amount > 0 && amount < total;
}

export function checkPayment(draft: PaymentDraft, total: number): Checked<PaymentInput> {
  if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
  const amount = parseMoney(draft.amount);
  if (amount === undefined || amount <= 0) return { error: 'Informe quanto pagar, por exemplo 1.234,56.' };
  if (amount > total) return { error: 'O pagamento não pode ser maior que o total da fatura.' };
  const interest = optionalAmount(draft.interest);
  if (interest === undefined) return { error: 'Informe os juros em reais, ou deixe em branco.' };
  const iof = optionalAmount(draft.iof);
  if (iof === undefined) return { error: 'Informe o IOF em reais, ou deixe em branco.' };
  const partial = amount < total;
  return {
    input: {
      accountId: draft.accountId || null,
      date: draft.date,
      amount,
      interest: partial ? interest : null,
      iof: partial ? iof : null,
      chargesCategoryId: partial && interest + iof > 0 ? draft.chargesCategoryId || null : null,
      planInstallments: partial && draft.plan >= 2 ? draft.plan : null,
    },
  };
}

export interface PrepayDraft {
  accountId: string;
  date: string;
  amount: string;
}

export function checkPrepayment(draft: PrepayDraft, invoice: InvoiceSummary, todayDate: string): Checked<PrepaymentInput> {
  if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
  if (draft.date > todayDate) return { error: 'O adiantamento não pode ter data futura: o dinheiro sai da conta na hora.' };
  const amount = parseMoney(draft.amount);
  if (amount === undefined || amount <= 0) return { error: 'Informe quanto adiantar, por exemplo 500,00.' };
  if (isDue(invoice) && amount >= invoice.total) return { error: 'Para quitar a fatura fechada, use "Confirmar pagamento".' };
  return { input: { invoiceId: invoice.id, accountId: draft.accountId || null, date: draft.date, amount } };
}

export interface LateFeesDraft {
  fine: string;
  interest: string;
  date: string;
  categoryId: string;
}

export function checkLateFees(draft: LateFeesDraft): Checked<LateFeesInput> {
  const fine = optionalAmount(draft.fine);
  if (fine === undefined) return { error: 'Informe a multa em reais, ou deixe em branco.' };
  const interest = optionalAmount(draft.interest);
  if (interest === undefined) return { error: 'Informe os juros em reais, ou deixe em branco.' };
  if (fine === 0 && interest === 0) return { error: 'Informe o valor da multa ou dos juros.' };
  if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
  if (!draft.categoryId) return { error: 'Escolha a categoria.' };
  return { input: { fine, interest, categoryId: draft.categoryId, date: draft.date } };
}

export function checkRefund(draft: { amount: string; date: string; description: string }): Checked<RefundInput> {
  const amount = parseMoney(draft.amount);
  if (amount === undefined || amount <= 0) return { error: 'Informe o valor do estorno.' };
  if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
  const description = draft.description.trim();
  return { input: { amount, date: draft.date, description: description === '' ? null : description } };
}

/** How many of the last installments can be brought forward from installment `number`: 1 to r. */
export function anticipationChoices(number: number, total: number): { n: number; label: string }[] {
  const most = Math.max(1, total - number);
  return Array.from({ length: most }, (_, i) => i + 1).map((n) => ({
    n,
    label: n === 1 ? `A última (${total}/${total})` : `As últimas ${n}`,
  }));
}

/** The numbers of the last `n` installments of `total`. */
export function lastNumbers(n: number, total: number): number[] {
  return Array.from({ length: n }, (_, i) => total - n + 1 + i);
}

export function checkAnticipation(n: number, total: number, discountText: string): Checked<AnticipateInput> {
  const discount = optionalAmount(discountText);
  if (discount === undefined) return { error: 'Informe o desconto em reais, ou deixe em branco.' };
  return { input: { numbers: lastNumbers(n, total), discount: discount > 0 ? discount : null } };
}

/** The new-purchase form as typed. */
export interface PurchaseDraft {
  description: string;
  amount: string;
  date: string;
  categoryId: string;
  responsibleUserId: string;
  installments: string;
  splits: SplitDraft[];
  tags: string[];
}

export function newPurchaseDraft(todayDate: string): PurchaseDraft {
  return { description: '', amount: '', date: todayDate, categoryId: '', responsibleUserId: '', installments: '1', splits: [], tags: [] };
}

export function checkNewPurchase(draft: PurchaseDraft, cardId: string): { input: PurchaseInput } | { error: string } {
  const amount = parseMoney(draft.amount);
  if (amount === undefined || amount <= 0) return { error: 'Informe o valor da compra em reais, por exemplo 1.234,56.' };
  if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
  let splits: SplitInput[] = [];
  if (draft.splits.length > 0) {
    const checked = checkSplits(amount, draft.splits);
    if ('error' in checked) return checked;
    splits = checked.splits;
  }
  return {
    input: {
      creditCardId: cardId,
      description: draft.description,
      amount,
      date: draft.date,
      categoryId: splits.length > 0 ? '' : draft.categoryId,
      responsibleUserId: draft.responsibleUserId || null,
      installments: installmentCount(draft.installments),
      splits,
      tags: draft.tags,
    },
  };
}

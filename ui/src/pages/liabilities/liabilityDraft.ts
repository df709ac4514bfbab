// What the debt forms hold while the user types, their checks and the inputs they send, and the
// texts a debt row is made of. Pure: the page renders and sends.
import type {
  AmortizationSystem,
  CategoryChoice,
  ExtraInput,
  ExtraMode,
  LiabilityInput,
  LiabilityType,
  LiabilityView,
  PaymentInput,
} from '../../api/liabilities';
import { parseDate } from '../../lib/dates';
import type { Checked } from '../../lib/form';
import { formatMoney, formatScaled, parseMoney } from '../../lib/format';

export const LIABILITY_TYPES: readonly { value: LiabilityType; label: string }[] = [
  { value: 'financing', label: 'Financiamento' },
  { value: 'loan', label: 'Empréstimo' },
  { value: 'other', label: 'Outra' },
];

export const SYSTEMS: readonly { value: AmortizationSystem; label: string; short: string | null }[] = [
  { value: 'none', label: 'Nenhum — atualizo o saldo à mão', short: null },
  { value: 'price', label: 'Price — parcela fixa', short: 'tabela Price' },
  { value: 'sac', label: 'SAC — parcela decrescente', short: 'tabela SAC' },
];

export const EXTRA_MODES: readonly { value: ExtraMode; label: string }[] = [
  { value: 'term', label: 'O prazo' },
  { value: 'installment', label: 'A parcela' },
];

export const ORIGINAL_MESSAGE = 'Informe o valor original em reais, por exemplo 50.000,00.';
export const BALANCE_MESSAGE = 'Informe o saldo devedor atual em reais.';
export const TOTAL_MESSAGE = 'Informe o total de parcelas como número inteiro, ou deixe vazio.';
export const PAID_MESSAGE = 'Informe as parcelas pagas como número inteiro.';
export const DUE_DAY_MESSAGE = 'Informe o dia de vencimento (1 a 31), ou deixe vazio.';
export const REDUCTION_MESSAGE = 'Informe em reais quanto o saldo devedor diminuiu, por exemplo 850,00.';
export const PAYMENT_DATE_MESSAGE = 'Informe uma data de pagamento válida.';
export const PAID_AMOUNT_MESSAGE = 'Informe em reais quanto saiu da conta.';
export const CATEGORY_MESSAGE = 'Escolha a categoria do lançamento na conta.';
export const EXTRA_AMOUNT_MESSAGE = 'Informe em reais quanto vai amortizar, por exemplo 5.000,00.';
export const DATE_MESSAGE = 'Informe uma data válida.';

export function typeLabel(type: string): string {
  return LIABILITY_TYPES.find((t) => t.value === type)?.label ?? 'Outra';
}

/** "tabela Price", "tabela SAC", or null without a system. */
export function systemLabel(system: string): string | null {
  return SYSTEMS.find((s) => s.value === system)?.short ?? null;
}

/** The monthly rate as "0,7974% a.m." or "1,99% a.m.", or null without one. */
export function rateText(l: Pick<LiabilityView, 'interestRateMonthlyPpm' | 'interestRateMonthlyBp'>): string | null {
  if (l.interestRateMonthlyPpm !== null) return `${formatScaled(l.interestRateMonthlyPpm, 4, 2)}% a.m.`;
  if (l.interestRateMonthlyBp !== null) return `${formatScaled(l.interestRateMonthlyBp, 2, 2)}% a.m.`;
  return null;
}

/** A debt is fully paid when it has a total of installments and the installments paid reach it. */
export function fullyPaid(l: LiabilityView): boolean {
  return l.totalInstallments !== null && l.paidInstallments >= l.totalInstallments;
}

/**
 * The first active expense category, sorted by name in Portuguese, whose name holds one of the
 * given parts (ignoring case); null when none does.
 */
export function defaultCategory(categories: CategoryChoice[], parts: readonly string[]): string | null {
  const found = categories.find((c) => {
    const name = c.name.toLocaleLowerCase('pt-BR');
    return parts.some((p) => name.includes(p));
  });
  return found?.id ?? null;
}

export const PAYMENT_CATEGORY_PARTS = ['financ', 'emprést', 'empres', 'dívida', 'divida', 'parcela'] as const;
export const EXTRA_CATEGORY_PARTS = ['dívida', 'divida', 'financ', 'emprést', 'emprest'] as const;

/** The active expense categories sorted by name in Portuguese. */
export function expenseCategories(all: CategoryChoice[]): CategoryChoice[] {
  return all
    .filter((c) => c.active && c.kind === 'expense')
    .sort((a, b) => a.name.localeCompare(b.name, 'pt-BR'));
}

export interface LiabilityDraft {
  name: string;
  type: LiabilityType;
  originalAmount: string;
  currentBalance: string;
  totalInstallments: string;
  paidInstallments: string;
  amortization: AmortizationSystem;
  firstDueDate: string;
  rate: string;
  dueDay: string;
  /** "" for nobody. */
  responsible: string;
}

export function newLiabilityDraft(): LiabilityDraft {
  return {
    name: '',
    type: 'financing',
    originalAmount: '',
    currentBalance: '',
    totalInstallments: '',
    paidInstallments: '0',
    amortization: 'none',
    firstDueDate: '',
    rate: '',
    dueDay: '',
    responsible: '',
  };
}

/** The draft of a debt being edited: amounts as money text without the symbol. */
export function liabilityDraftFrom(l: LiabilityView): LiabilityDraft {
  const rate =
    l.interestRateMonthlyPpm !== null
      ? formatScaled(l.interestRateMonthlyPpm, 4, 2)
      : l.interestRateMonthlyBp !== null
        ? formatScaled(l.interestRateMonthlyBp, 2, 2)
        : '';
  return {
    name: l.name,
    type: LIABILITY_TYPES.some((t) => t.value === l.type) ? (l.type as LiabilityType) : 'other',
    originalAmount: formatMoney(l.originalAmount, { symbol: false }),
    currentBalance: formatMoney(l.currentBalance, { symbol: false }),
    totalInstallments: l.totalInstallments === null ? '' : String(l.totalInstallments),
    paidInstallments: String(l.paidInstallments),
    amortization: SYSTEMS.some((s) => s.value === l.amortization) ? l.amortization : 'none',
    firstDueDate: l.firstDueDate ?? '',
    rate,
    dueDay: l.dueDay === null ? '' : String(l.dueDay),
    responsible: l.responsibleUserId ?? '',
  };
}

const WHOLE = /^\d{1,6}$/;

/** A whole-number field: null when blank, the number for one to six digits, undefined otherwise. */
export function readWhole(text: string): number | null | undefined {
  const t = text.trim();
  if (t === '') return null;
  return WHOLE.test(t) ? Number(t) : undefined;
}

export type { Checked } from '../../lib/form';

/** The form's checks in order, then the input it sends. */
export function checkLiabilityDraft(d: LiabilityDraft): Checked<LiabilityInput> {
  const original = parseMoney(d.originalAmount);
  if (original === undefined || original < 0) return { error: ORIGINAL_MESSAGE };
  const balance = parseMoney(d.currentBalance);
  if (balance === undefined || balance < 0) return { error: BALANCE_MESSAGE };
  const total = readWhole(d.totalInstallments);
  if (total === undefined) return { error: TOTAL_MESSAGE };
  const paid = readWhole(d.paidInstallments);
  if (paid === undefined) return { error: PAID_MESSAGE };
  const dueDay = readWhole(d.dueDay);
  if (dueDay === undefined) return { error: DUE_DAY_MESSAGE };
  const rate = d.rate.trim();
  const firstDue = d.amortization !== 'none' ? d.firstDueDate.trim() : '';
  return {
    input: {
      name: d.name,
      type: d.type,
      originalAmount: original,
      currentBalance: balance,
      totalInstallments: total,
      paidInstallments: paid ?? 0,
      interestRateMonthly: rate === '' ? null : rate,
      dueDay,
      responsibleUserId: d.responsible || null,
      amortization: d.amortization,
      firstDueDate: firstDue === '' ? null : firstDue,
    },
  };
}

export interface PaymentDraft {
  reduction: string;
  date: string;
  /** "" for no account. */
  accountId: string;
  paidAmount: string;
  categoryId: string;
}

export function checkPaymentDraft(d: PaymentDraft): Checked<PaymentInput> {
  const amount = parseMoney(d.reduction);
  if (amount === undefined || amount <= 0) return { error: REDUCTION_MESSAGE };
  const date = parseDate(d.date);
  if (date === undefined) return { error: PAYMENT_DATE_MESSAGE };
  if (!d.accountId) return { input: { amount, date } };
  const paid = d.paidAmount.trim() === '' ? amount : parseMoney(d.paidAmount);
  if (paid === undefined || paid <= 0) return { error: PAID_AMOUNT_MESSAGE };
  if (!d.categoryId) return { error: CATEGORY_MESSAGE };
  return { input: { amount, date, accountId: d.accountId, categoryId: d.categoryId, paidAmount: paid } };
}

export interface ExtraDraft {
  amount: string;
  mode: ExtraMode;
  date: string;
  accountId: string;
  categoryId: string;
}

export function checkExtraDraft(d: ExtraDraft): Checked<ExtraInput> {
  const amount = parseMoney(d.amount);
  if (amount === undefined || amount <= 0) return { error: EXTRA_AMOUNT_MESSAGE };
  const date = parseDate(d.date);
  if (date === undefined) return { error: DATE_MESSAGE };
  if (!d.accountId) return { input: { amount, date, mode: d.mode } };
  if (!d.categoryId) return { error: CATEGORY_MESSAGE };
  return { input: { amount, date, mode: d.mode, accountId: d.accountId, categoryId: d.categoryId } };
}

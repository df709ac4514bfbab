// What the investment forms hold while the user types, their checks and the inputs they send,
// and the texts an investment row is made of. Pure: the page renders and sends.
import type {
  AllocationTarget,
  CategoryChoice,
  DividendInput,
  DividendKind,
  Indexer,
  InvestmentInput,
  InvestmentView,
  MovementInput,
  PeriodReturn,
} from '../../api/investments';
import { addMonths, formatDate, parseDate, today } from '../../lib/dates';
import { formatMoney, formatPercentBp, formatQuantity, formatScaled, parseMoney } from '../../lib/format';
import { type PaletteName, paletteColor } from '../../lib/periods';

export const INVESTMENT_TYPES: readonly { value: string; label: string; color: PaletteName | null }[] = [
  { value: 'treasury', label: 'Tesouro Direto', color: 'teal' },
  { value: 'cdb', label: 'CDB', color: 'blue' },
  { value: 'lci_lca', label: 'LCI/LCA', color: 'violet' },
  { value: 'stock', label: 'Ações', color: 'orange' },
  { value: 'reit', label: 'FIIs', color: 'amber' },
  { value: 'etf', label: 'ETF', color: 'pink' },
  { value: 'fund', label: 'Fundos', color: 'green' },
  { value: 'crypto', label: 'Cripto', color: 'red' },
  { value: 'pension', label: 'Previdência', color: 'slate' },
  { value: 'other', label: 'Outros', color: null },
];

const OTHER_COLOR = 'oklch(0.7 0.02 250)';

export function typeLabel(type: string): string {
  return INVESTMENT_TYPES.find((t) => t.value === type)?.label ?? 'Outros';
}

export function typeColor(type: string): string {
  const color = INVESTMENT_TYPES.find((t) => t.value === type)?.color;
  return color ? paletteColor(color) : OTHER_COLOR;
}

export const DIVIDEND_KINDS: readonly { value: DividendKind; label: string }[] = [
  { value: 'dividend', label: 'Dividendos' },
  { value: 'jcp', label: 'JCP' },
  { value: 'income', label: 'Rendimentos (FII)' },
  { value: 'other', label: 'Outros' },
];

export function dividendKindLabel(kind: string): string {
  return DIVIDEND_KINDS.find((k) => k.value === kind)?.label ?? 'Outros';
}

export const INVESTED_MESSAGE = 'Informe o valor investido em reais, por exemplo 1.000,00.';
export const CURRENT_MESSAGE = 'Informe o valor atual em reais, por exemplo 1.050,00.';
export const PRICE_MESSAGE = 'Informe o preço médio em reais, por exemplo 32,15.';
export const APPLICATION_DATE_MESSAGE = 'Informe uma data de aplicação válida.';
export const INDEXER_MESSAGE = 'Informe o percentual do indexador, por exemplo 110.';
export const DATE_MESSAGE = 'Informe uma data válida.';
export const DIVIDEND_AMOUNT_MESSAGE = 'Informe o valor do provento em reais.';
export const DIVIDEND_ACCOUNT_MESSAGE = 'Escolha a conta onde o provento entrou.';
export const DIVIDEND_CATEGORY_MESSAGE = 'Escolha a categoria de receita.';

export interface InvestmentDraft {
  name: string;
  institution: string;
  type: string;
  responsible: string;
  invested: string;
  current: string;
  quantity: string;
  averagePrice: string;
  applicationDate: string;
  indexer: '' | Indexer;
  indexerPercent: string;
  quoteSymbol: string;
}

export function newInvestmentDraft(): InvestmentDraft {
  return {
    name: '',
    institution: '',
    type: 'cdb',
    responsible: '',
    invested: '',
    current: '',
    quantity: '',
    averagePrice: '',
    applicationDate: '',
    indexer: '',
    indexerPercent: '100',
    quoteSymbol: '',
  };
}

const money = (value: number) => formatMoney(value, { symbol: false });

export function investmentDraftFrom(i: InvestmentView): InvestmentDraft {
  return {
    name: i.name,
    institution: i.institution ?? '',
    type: i.type,
    responsible: i.responsibleUserId ?? '',
    invested: money(i.investedAmount),
    current: money(i.currentValue),
    quantity: i.quantityE8 !== null ? formatQuantity(i.quantityE8) : '',
    averagePrice: i.averagePrice !== null ? money(i.averagePrice) : '',
    applicationDate: i.applicationDate ?? '',
    indexer: i.indexer ?? '',
    indexerPercent: i.indexerPercentBp !== null ? formatScaled(i.indexerPercentBp, 2, 2) : '100',
    quoteSymbol: i.quoteSymbol ?? '',
  };
}

/** A typed amount that reads and is not negative. */
function readable(text: string): number | undefined {
  const value = parseMoney(text);
  return value !== undefined && value >= 0 ? value : undefined;
}

const blankToNull = (text: string) => (text.trim() === '' ? null : text.trim());

export function checkInvestmentDraft(d: InvestmentDraft): { input: InvestmentInput } | { error: string } {
  const invested = readable(d.invested);
  if (invested === undefined) return { error: INVESTED_MESSAGE };
  const current = readable(d.current);
  if (current === undefined) return { error: CURRENT_MESSAGE };
  let averagePrice: number | null = null;
  if (d.averagePrice.trim() !== '') {
    const price = readable(d.averagePrice);
    if (price === undefined) return { error: PRICE_MESSAGE };
    averagePrice = price;
  }
  let applicationDate: string | null = null;
  if (d.applicationDate.trim() !== '') {
    const date = parseDate(d.applicationDate);
    if (date === undefined) return { error: APPLICATION_DATE_MESSAGE };
    applicationDate = date;
  }
  let indexerPercentBp: number | null = null;
  const indexer = d.indexer === '' ? null : d.indexer;
  if (indexer) {
    const bp = parseMoney(d.indexerPercent);
    if (bp === undefined || bp <= 0) return { error: INDEXER_MESSAGE };
    indexerPercentBp = bp;
  }
  return {
    input: {
      name: d.name.trim(),
      institution: blankToNull(d.institution),
      type: d.type,
      quantity: blankToNull(d.quantity),
      averagePrice,
      investedAmount: invested,
      currentValue: current,
      applicationDate,
      responsibleUserId: d.responsible || null,
      indexer,
      indexerPercentBp,
      quoteSymbol: indexer ? null : blankToNull(d.quoteSymbol.toUpperCase()),
    },
  };
}

/** The share of a type in the portfolio, in basis points; 0 for an empty portfolio. */
export function shareBp(typeCurrent: number, portfolioCurrent: number): number {
  return portfolioCurrent > 0 ? Math.round((typeCurrent * 10000) / portfolioCurrent) : 0;
}

/** The local day and time of a moment written in UTC, with a "Z" added when it has no zone. */
function localMoment(fetchedAt: string): Date {
  const text = /(?:Z|[+-]\d{2}:?\d{2})$/i.test(fetchedAt) ? fetchedAt : `${fetchedAt.replace(' ', 'T')}Z`;
  return new Date(text);
}

/** "às 13:05" when fetched today (local time), else "em dd/mm/yyyy". */
export function quoteWhen(fetchedAt: string, now: Date = new Date()): string {
  const at = localMoment(fetchedAt);
  if (Number.isNaN(at.getTime())) return '';
  const day = today(at);
  if (day === today(now)) {
    const hh = String(at.getHours()).padStart(2, '0');
    const mm = String(at.getMinutes()).padStart(2, '0');
    return `às ${hh}:${mm}`;
  }
  return `em ${formatDate(day)}`;
}

export interface MovementDraft {
  amount: string;
  date: string;
  accountId: string;
  quantity: string;
}

export function checkMovementDraft(d: MovementDraft, kind: 'deposit' | 'redeem'): { input: MovementInput } | { error: string } {
  const amount = parseMoney(d.amount);
  if (amount === undefined || amount <= 0)
    return { error: `Informe o valor ${kind === 'deposit' ? 'da aplicação' : 'do resgate'} em reais.` };
  const date = parseDate(d.date);
  if (date === undefined) return { error: DATE_MESSAGE };
  return { input: { amount, date, accountId: d.accountId || null, quantity: blankToNull(d.quantity) } };
}

export interface DividendDraft {
  kind: DividendKind;
  amount: string;
  date: string;
  accountId: string;
  categoryId: string;
}

export function checkDividendDraft(d: DividendDraft): { input: DividendInput } | { error: string } {
  const amount = parseMoney(d.amount);
  if (amount === undefined || amount <= 0) return { error: DIVIDEND_AMOUNT_MESSAGE };
  const date = parseDate(d.date);
  if (date === undefined) return { error: DATE_MESSAGE };
  if (!d.accountId) return { error: DIVIDEND_ACCOUNT_MESSAGE };
  if (!d.categoryId) return { error: DIVIDEND_CATEGORY_MESSAGE };
  return { input: { kind: d.kind, amount, date, accountId: d.accountId, categoryId: d.categoryId } };
}

const DIVIDEND_CATEGORY_PARTS = ['provento', 'dividend', 'rendiment', 'jcp', 'invest'] as const;

/** The first income category whose name suggests investment income; null when none does. */
export function defaultDividendCategory(categories: CategoryChoice[]): string | null {
  const found = categories.find((c) => {
    const name = c.name.toLocaleLowerCase('pt-BR');
    return DIVIDEND_CATEGORY_PARTS.some((p) => name.includes(p));
  });
  return found?.id ?? null;
}

export const PERIOD_LABELS: readonly { key: string; label: string }[] = [
  { key: 'month', label: 'No mês' },
  { key: 'year', label: 'No ano' },
  { key: '12m', label: 'Em 12 meses' },
  { key: 'all', label: 'Desde o início' },
];

export function periodLabel(key: string): string | null {
  return PERIOD_LABELS.find((p) => p.key === key)?.label ?? null;
}

/** "112,00% do CDI · real +3,10%", "CDI +0,50%", or null when nothing applies. */
export function benchmarkText(p: Pick<PeriodReturn, 'cdiBp' | 'percentOfCdiBp' | 'realGainBp'>): string | null {
  const parts: string[] = [];
  if (p.percentOfCdiBp !== null && p.cdiBp !== null && p.cdiBp >= 100) parts.push(`${formatPercentBp(p.percentOfCdiBp)} do CDI`);
  else if (p.cdiBp !== null) parts.push(`CDI ${formatPercentBp(p.cdiBp, { signed: true })}`);
  if (p.realGainBp !== null) parts.push(`real ${formatPercentBp(p.realGainBp, { signed: true })}`);
  return parts.length ? parts.join(' · ') : null;
}

export const CHART_SPANS: readonly { months: number | null; label: string }[] = [
  { months: 1, label: '1 mês' },
  { months: 6, label: '6 meses' },
  { months: 12, label: '1 ano' },
  { months: null, label: 'Tudo' },
];

/** The first day of a chart span ending today, or null for the whole history. */
export function spanStart(todayDate: string, months: number | null): string | null {
  return months === null ? null : addMonths(todayDate, -months);
}

/** The running sum of the target fields, in basis points; blank or unreadable fields count 0. */
export function targetSum(fields: Record<string, string>): number {
  return Object.values(fields).reduce((sum, text) => {
    const value = parseMoney(text);
    return sum + (value !== undefined ? value : 0);
  }, 0);
}

/** The targets to send, in the types' order, or the message of the first unreadable field. */
export function checkTargets(fields: Record<string, string>): { targets: AllocationTarget[] } | { error: string } {
  const targets: AllocationTarget[] = [];
  for (const t of INVESTMENT_TYPES) {
    const text = (fields[t.value] ?? '').trim();
    if (text === '') continue;
    const value = parseMoney(text);
    if (value === undefined || value < 0) return { error: `Percentual inválido em ${t.label}.` };
    if (value > 0) targets.push({ type: t.value, percentBp: value });
  }
  return { targets };
}

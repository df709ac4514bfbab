// The 50/30/20 rule: the window of the three closed months, the averages of income and of each
// expense category, the group of each category (saved, or guessed from its name) and the
// comparison of what the family spends with the ideal shares. Amounts are centavos, shares basis
// points. Nothing here calls a command.
import { addMonthsToMonth, monthOf, monthRange } from './dates';
import type { Period, YearMonth } from './periods';
import { yearMonthOf } from './periods';

export type SplitGroup = 'needs' | 'wants' | 'savings';

/** Category id (or NO_CATEGORY_KEY) → group, as saved. */
export type MoneySplit = Record<string, string>;

/** The key of the entries without category in the saved map. */
export const NO_CATEGORY_KEY = '__sem-categoria__';

export interface GroupInfo {
  key: SplitGroup;
  label: string;
  idealBp: number;
  color: string;
}

/** The groups, always shown in this order. */
export const GROUPS: readonly GroupInfo[] = [
  { key: 'needs', label: 'Necessidades', idealBp: 5000, color: 'var(--vm-cat-blue)' },
  { key: 'wants', label: 'Desejos', idealBp: 3000, color: 'var(--vm-cat-orange)' },
  { key: 'savings', label: 'Poupança e investimentos', idealBp: 2000, color: 'var(--vm-income)' },
];

export function isSplitGroup(value: unknown): value is SplitGroup {
  return value === 'needs' || value === 'wants' || value === 'savings';
}

/** The three closed months before the month of `today`, and the last of them for the cash flow. */
export interface SplitWindow extends Period {
  last: YearMonth;
}

export function splitWindow(today: string): SplitWindow {
  const month = monthOf(today);
  const first = addMonthsToMonth(month, -3);
  const last = addMonthsToMonth(month, -1);
  return { from: monthRange(first).from, to: monthRange(last).to, last: yearMonthOf(`${last}-01`) };
}

const SAVINGS_WORDS = ['invest', 'poupan', 'reserva', 'previd', 'aplica', 'tesouro', 'cdb'];
const NEEDS_WORDS = [
  'alug', 'morad', 'casa', 'condom', 'mercad', 'supermerc', 'aliment', 'feira', 'padar', 'saude', 'saúde', 'farm',
  'remed', 'médic', 'medic', 'plano', 'transp', 'combust', 'gasolin', 'ônibus', 'onibus', 'metr', 'luz', 'energ',
  'água', 'agua', 'gás', 'internet', 'telefon', 'celular', 'educa', 'escol', 'faculd', 'creche', 'seguro', 'impost',
  'iptu', 'ipva', 'tarifa', 'conta', 'financ', 'emprést', 'emprest', 'dívida', 'divida', 'pens',
];
/** "gas" counts only as the end of a word: "Gás" and "Conta de gas", not "Gastos". */
const GAS_AT_WORD_END = /gas(?![\p{L}\p{N}])/u;

/** The group a category's name suggests, ignoring case. */
export function guessGroup(name: string): SplitGroup {
  const text = name.toLocaleLowerCase('pt-BR').normalize('NFC');
  if (SAVINGS_WORDS.some((w) => text.includes(w))) return 'savings';
  if (NEEDS_WORDS.some((w) => text.includes(w)) || GAS_AT_WORD_END.test(text)) return 'needs';
  return 'wants';
}

/** The saved group of a category when it is one of the three, else the guess from its name. */
export function groupOf(key: string, name: string, split: MoneySplit): SplitGroup {
  const saved = split[key];
  return isSplitGroup(saved) ? saved : guessGroup(name);
}

export interface MonthMovement {
  income: number;
  expense: number;
}

/** How many months moved (income or expense above 0), at least 1. */
export function movingMonths(months: MonthMovement[]): number {
  return Math.max(1, months.filter((m) => m.income > 0 || m.expense > 0).length);
}

/** a ÷ b rounded half away from zero, for b > 0. */
export function divRound(a: number, b: number): number {
  return Math.sign(a) * Math.round(Math.abs(a) / b);
}

export interface SplitCategory {
  key: string;
  amount: number;
  group: SplitGroup;
}

export type GroupStatus = 'dentro' | 'acima' | 'abaixo';

export interface GroupComparison {
  group: GroupInfo;
  /** The average a month, leftover income included for savings. */
  real: number;
  ideal: number;
  /** Of the income; null without income. */
  realBp: number | null;
  status: GroupStatus;
}

/**
 * The three groups against the rule for an average income `income`: each group holds the
 * averages of its categories; what is left of the income counts as saving.
 */
export function compareSplit(income: number, categories: SplitCategory[]): GroupComparison[] {
  const real: Record<SplitGroup, number> = { needs: 0, wants: 0, savings: 0 };
  for (const c of categories) real[c.group] += c.amount;
  real.savings += Math.max(0, income - (real.needs + real.wants + real.savings));
  return GROUPS.map((group) => {
    const ideal = divRound(income * group.idealBp, 10000);
    const value = real[group.key];
    const realBp = income > 0 ? divRound(value * 10000, income) : null;
    let status: GroupStatus;
    if (group.key === 'savings') status = value >= ideal ? 'dentro' : 'abaixo';
    else status = value <= ideal ? 'dentro' : 'acima';
    return { group, real: value, ideal, realBp, status };
  });
}

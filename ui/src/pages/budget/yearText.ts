// The year form's quick fills, its running total and its check, and the figures of a grid cell.
import type { BudgetYearMonth } from '../../api/budgets';
import { formatMoney, parseMoney } from '../../lib/format';
import { compactMoney } from '../../lib/periods';

export const MONTH_NAMES = [
  'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho',
  'julho', 'agosto', 'setembro', 'outubro', 'novembro', 'dezembro',
];

/** Money text as typed in a field, without the currency symbol. */
export const plain = (centavos: number) => formatMoney(centavos, { symbol: false });

/** The twelve months of an amount given to each. */
export const repeatFill = (value: number) => Array.from({ length: 12 }, () => plain(value));

/** The yearly amount split in twelve; the first months take the centavos left over. */
export function divideFill(value: number): string[] {
  const q = Math.floor(value / 12);
  const r = value - 12 * q;
  return Array.from({ length: 12 }, (_, i) => plain(i < r ? q + 1 : q));
}

/** Last year's monthly average, rounded up to whole reais. */
export const averageOf = (lastYearSpent: number) => Math.ceil(lastYearSpent / 1200) * 100;

/** The sum of the readable month fields, blanks counted as zero. */
export function fieldsTotal(fields: readonly string[]): number {
  return fields.reduce((sum, text) => {
    const value = text.trim() === '' ? 0 : parseMoney(text);
    return value === undefined || value < 0 ? sum : sum + value;
  }, 0);
}

/** The amounts to send (null for a blank month), or the message of the first unreadable month. */
export function readYear(fields: readonly string[]): { amounts: (number | null)[] } | { error: string } {
  const amounts: (number | null)[] = [];
  for (let i = 0; i < 12; i++) {
    const text = fields[i] ?? '';
    if (text.trim() === '') {
      amounts.push(null);
      continue;
    }
    const value = parseMoney(text);
    if (value === undefined || value < 0) return { error: `Valor inválido em ${MONTH_NAMES[i]}.` };
    amounts.push(value);
  }
  return { amounts };
}

/** The compact label without the currency symbol: "1,2 mil", "950". */
export const compact = (centavos: number) => compactMoney(centavos).replace('R$ ', '');

export interface Cell {
  /** "—" when nothing is planned, else the compact plan. */
  planned: string;
  plannedMuted: boolean;
  seasonalMark: boolean;
  /** The compact spending, when there was some. */
  spent: string | null;
  overrun: boolean;
}

/** What a month cell of a line shows. */
export function cellOf(m: BudgetYearMonth): Cell {
  const p = (m.budgeted ?? 0) + m.seasonal;
  const unplanned = p === 0 && m.budgeted === null;
  return {
    planned: unplanned ? '—' : compact(p),
    plannedMuted: unplanned,
    seasonalMark: m.seasonal > 0,
    spent: m.spent > 0 ? compact(m.spent) : null,
    overrun: m.spent > p && (p > 0 || m.budgeted !== null),
  };
}

// The previous period of a report and the comparison of the expenses by category between the
// two periods. Rounding here is half up (towards positive infinity).
import type { CategoryShare } from '../../api/reports';
import { addDays, addMonths } from '../../lib/dates';
import { type Period, coversWholeMonths, yearMonthOf } from '../../lib/periods';

function dayNumber(date: string): number {
  const { year, month } = yearMonthOf(date);
  return Date.UTC(year, month - 1, Number(date.slice(8, 10))) / 86_400_000;
}

/**
 * The period just before: as many whole months when the period covers whole months (the year
 * 2024 for 2025), else as many days (2025-03-10..19 gives 2025-02-28..2025-03-09).
 */
export function previousPeriod(period: Period): Period {
  const end = addDays(period.from, -1);
  if (coversWholeMonths(period)) {
    const from = yearMonthOf(period.from);
    const to = yearMonthOf(period.to);
    const months = to.year * 12 + to.month - (from.year * 12 + from.month) + 1;
    return { from: addMonths(period.from, -months), to: end };
  }
  const days = dayNumber(period.to) - dayNumber(period.from) + 1;
  return { from: addDays(period.from, -days), to: end };
}

/** a ÷ b rounded half up, for whole a and b > 0. */
export function divHalfUp(a: number, b: number): number {
  return Math.floor((2 * a + b) / (2 * b));
}

/** The change from `previous` to `current` in basis points, or null without a previous amount. */
export function changeBp(current: number, previous: number): number | null {
  if (previous <= 0) return null;
  return divHalfUp((current - previous) * 10000, previous);
}

/** "novo", "—", "igual", "um pouco mais", "12% a menos", … */
export function changeLabel(current: number, previous: number): string {
  const bp = changeBp(current, previous);
  if (bp === null) return current > 0 ? 'novo' : '—';
  if (bp === 0) return 'igual';
  const p = Math.abs(Math.round(bp / 100));
  const way = bp > 0 ? 'mais' : 'menos';
  return p === 0 ? `um pouco ${way}` : `${p}% a ${way}`;
}

/** The colour class of a change: more spending is bad, less is good. */
export function changeTone(current: number, previous: number): 'vm-expense' | 'vm-income' | '' {
  if (current > previous) return 'vm-expense';
  if (current < previous) return 'vm-income';
  return '';
}

export interface ComparisonRow {
  /** The category id, null for the entries without category. */
  categoryId: string | null;
  name: string;
  previous: number;
  current: number;
}

const collator = new Intl.Collator('pt-BR');

/**
 * The categories of both periods by id, the largest absolute differences first (ties by name),
 * at most `limit` of them. A category present only before keeps its old name with current 0.
 */
export function comparisonRows(current: CategoryShare[], previous: CategoryShare[], limit = 8): ComparisonRow[] {
  const rows = new Map<string | null, ComparisonRow>();
  for (const c of current) {
    rows.set(c.categoryId, { categoryId: c.categoryId, name: c.name, current: c.amount, previous: 0 });
  }
  for (const p of previous) {
    const row = rows.get(p.categoryId);
    if (row) row.previous = p.amount;
    else rows.set(p.categoryId, { categoryId: p.categoryId, name: p.name, current: 0, previous: p.amount });
  }
  return [...rows.values()]
    .sort(
      (a, b) =>
        Math.abs(b.current - b.previous) - Math.abs(a.current - a.previous) || collator.compare(a.name, b.name),
    )
    .slice(0, limit);
}

// The month grid of the calendar page and the texts of its days and items. Pure.
import type { CalendarItem, CalendarState } from '../../api/planning';
import { daysInMonth, formatDate, monthOf } from '../../lib/dates';
import { MINUS, formatMoney } from '../../lib/format';
import { compactMoney } from '../../lib/periods';

export const WEEKDAYS = ['dom', 'seg', 'ter', 'qua', 'qui', 'sex', 'sáb'] as const;

export const STATES: Record<CalendarState, string> = {
  done: 'feito',
  planned: 'previsto',
  overdue: 'atrasado',
  projected: 'recorrente',
};

/**
 * The cells of a month YYYY-MM in weeks starting on Sunday: null for the empty cells before the
 * first day and after the last, the date of every day in between.
 */
export function monthCells(month: string): (string | null)[] {
  const [y, m] = month.split('-').map(Number);
  const first = new Date(Date.UTC(y, m - 1, 1)).getUTCDay();
  const days = daysInMonth(y, m);
  const cells: (string | null)[] = Array.from({ length: first }, () => null);
  for (let d = 1; d <= days; d++) cells.push(`${month}-${String(d).padStart(2, '0')}`);
  while (cells.length % 7 !== 0) cells.push(null);
  return cells;
}

/** "1 item", "3 itens". */
export function itemCount(n: number): string {
  return `${n} ${n === 1 ? 'item' : 'itens'}`;
}

/** What a day's button says: its date and, when it has items, how many. */
export function dayLabel(date: string, items: number): string {
  return items > 0 ? `${formatDate(date)}: ${itemCount(items)}` : formatDate(date);
}

/** An item's amount: still open, a transfer between accounts, or the signed amount. */
export function itemAmount(item: CalendarItem): string {
  if (item.amount === null) return 'valor da parcela';
  if (item.amount === 0) return 'entre contas';
  return `${item.amount > 0 ? '+' : ''}${formatMoney(item.amount)}`;
}

/** The day chosen after moving to `month`: today in today's month, else none. */
export function chosenDayIn(month: string, today: string): string | null {
  return monthOf(today) === month ? today : null;
}

/** A day's net in a narrow cell: signed, without "R$ ", in thousands or millions ("+1,4 mil", "−950"). */
export function shortNet(centavos: number): string {
  const label = compactMoney(Math.abs(centavos)).replace('R$ ', '');
  return `${centavos < 0 ? MINUS : '+'}${label}`;
}

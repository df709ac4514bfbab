// The texts of the desktop notifications and of the notices that repeat them.
import type { SpendingAlert } from '../api/alerts';
import type { CardSyncAnswer } from '../api/settings';
import { formatDate, referenceMonthLabel } from '../lib/dates';
import { formatMoney, formatPercentBp } from '../lib/format';

export interface Message {
  title: string;
  lines: string[];
}

/** The most lines a notification lists before "e mais". */
const SHOWN_LINES = 4;

function firstLines(lines: string[]): string[] {
  if (lines.length <= SHOWN_LINES) return lines;
  return [...lines.slice(0, SHOWN_LINES), `e mais ${lines.length - SHOWN_LINES}`];
}

export function autoPaidTitle(count: number): string {
  return count === 1 ? 'Fatura paga no débito automático' : `${count} faturas pagas no débito automático`;
}

export function overdueTitle(count: number): string {
  return count === 1 ? 'Fatura atrasada' : `${count} faturas atrasadas`;
}

export function spendingTitle(count: number): string {
  return count === 1 ? 'Gasto acima do normal' : `${count} categorias acima do normal`;
}

/** The invoices that this synchronisation paid by automatic debit. */
export function autoPaidMessage(paid: CardSyncAnswer['autoPaid']): Message {
  return {
    title: autoPaidTitle(paid.length),
    lines: paid.map(
      (p) =>
        `${p.cardName} ${referenceMonthLabel(p.referenceMonth)}: ${formatMoney(p.amount)}` +
        `${p.accountName ? ` da conta ${p.accountName}` : ''} em ${formatDate(p.date)}`,
    ),
  };
}

/** The overdue invoices, the first four of them listed. */
export function overdueMessage(overdue: CardSyncAnswer['overdue']): Message {
  return {
    title: overdueTitle(overdue.length),
    lines: firstLines(
      overdue.map(
        (o) =>
          `${o.cardName} ${referenceMonthLabel(o.referenceMonth)}: ${formatMoney(o.total)} (venceu ${formatDate(o.dueDate)})`,
      ),
    ),
  };
}

/** The key under which a category is remembered as notified. */
export function spendingKey(alert: Pick<SpendingAlert, 'categoryId'>): string {
  return alert.categoryId ?? '__sem-categoria__';
}

export function spendingMessage(alerts: SpendingAlert[]): Message {
  return {
    title: spendingTitle(alerts.length),
    lines: alerts.map(
      (a) =>
        `${a.name}: ${formatMoney(a.spent)} até agora, ${formatPercentBp(a.aboveBp)} acima do normal (${formatMoney(a.typical)})`,
    ),
  };
}

/** The categories already notified in `month`, from the stored text; anything unreadable is nothing. */
export function notifiedKeys(stored: string | null, month: string): string[] {
  if (stored === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return [];
  }
  if (typeof value !== 'object' || value === null) return [];
  const { month: storedMonth, keys } = value as { month?: unknown; keys?: unknown };
  if (storedMonth !== month || !Array.isArray(keys)) return [];
  return keys.filter((k): k is string => typeof k === 'string');
}

/** One thing that falls due, as the reminder gathers it. */
export interface DueItem {
  label: string;
  /** Positive for an income, negative for what is to be paid; none for a debt's installment. */
  amount: number | null;
  date: string;
  overdue: boolean;
}

/** The reminder's notification, or null when nothing is to be paid. */
export function reminderMessage(items: DueItem[], day: string): Message | null {
  const due = items
    .filter((item) => item.amount === null || item.amount < 0)
    .map((item, order) => ({ item, order }))
    .sort(
      (a, b) =>
        Number(b.item.overdue) - Number(a.item.overdue) ||
        a.item.date.localeCompare(b.item.date) ||
        a.order - b.order,
    )
    .map(({ item }) => item);
  if (due.length === 0) return null;
  const lines = due.map((item) => {
    const when = item.overdue ? 'atrasado' : item.date === day ? 'hoje' : formatDate(item.date);
    return item.amount === null ? `${item.label} (${when})` : `${item.label}: ${formatMoney(Math.abs(item.amount))} (${when})`;
  });
  const late = due.filter((item) => item.overdue).length;
  const title =
    late > 0
      ? `${late} ${late === 1 ? 'conta atrasada' : 'contas atrasadas'} e vencimentos próximos`
      : `${due.length} ${due.length === 1 ? 'vencimento próximo' : 'vencimentos próximos'}`;
  return { title, lines: firstLines(lines) };
}

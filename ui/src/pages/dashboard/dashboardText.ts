// The dashboard's sentences and lists worked out from the answers: the greeting, the date line,
// the result hint, the upcoming items and the budget lines shown. Nothing here calls a command.
import type { BudgetLine } from '../../api/budgets';
import type { CardSummary } from '../../api/cards';
import type { TransactionView } from '../../api/transactions';
import { addDays, addMonthsToMonth, monthOf } from '../../lib/dates';
import { formatPercentBp } from '../../lib/format';

const WEEKDAYS = ['domingo', 'segunda-feira', 'terça-feira', 'quarta-feira', 'quinta-feira', 'sexta-feira', 'sábado'];
const MONTHS = [
  'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho',
  'julho', 'agosto', 'setembro', 'outubro', 'novembro', 'dezembro',
];

/** "Bom dia" from 5 to 11 o'clock, "Boa tarde" from 12 to 17, "Boa noite" otherwise. */
export function greeting(hour: number): string {
  if (hour >= 5 && hour <= 11) return 'Bom dia';
  if (hour >= 12 && hour <= 17) return 'Boa tarde';
  return 'Boa noite';
}

/** The greeting followed by the name, when there is one. */
export function greetingLine(hour: number, name: string | null | undefined): string {
  const trimmed = name?.trim();
  return trimmed ? `${greeting(hour)}, ${trimmed}` : greeting(hour);
}

/** The month's name in lower case, 1..12. */
export function monthName(month: number): string {
  return MONTHS[month - 1] ?? '';
}

/** "2025-12-13" → "sábado, 13 de dezembro · resumo de dezembro e o que vem pela frente.". */
export function dateLine(date: string): string {
  const [y, m, d] = date.split('-').map(Number);
  const weekday = WEEKDAYS[new Date(Date.UTC(y, m - 1, d, 12)).getUTCDay()];
  return `${weekday}, ${d} de ${monthName(m)} · resumo de ${monthName(m)} e o que vem pela frente.`;
}

/** How much of the income was kept or spent beyond it; nothing without income. */
export function resultHint(income: number, net: number): string | null {
  if (income <= 0) return null;
  if (net >= 0) return `Guardou ${formatPercentBp(Math.round((net / income) * 10000))} do que entrou`;
  return `Gastou ${formatPercentBp(Math.round((-net / income) * 10000))} além do que entrou`;
}

/** What the upcoming items read of a card. */
export type UpcomingCard = Pick<CardSummary, 'id' | 'name' | 'active' | 'autoDebit' | 'currentInvoice' | 'invoicesToPay'>;

export const UPCOMING_DAYS = 15;
export const UPCOMING_SHOWN = 8;

export interface UpcomingItem {
  key: string;
  date: string;
  label: string;
  detail: string;
  /** Positive for an income, negative for an expense or an invoice. */
  amount: number;
  overdue: boolean;
  to: string;
}

/** The entries read for the upcoming items: from the first day of the previous month to the horizon. */
export function upcomingRange(today: string): { from: string; to: string } {
  return { from: `${addMonthsToMonth(monthOf(today), -1)}-01`, to: addDays(today, UPCOMING_DAYS) };
}

const collator = new Intl.Collator('pt-BR');

/**
 * Pending incomes and expenses and invoices to pay up to the horizon, by date then label. The
 * invoices are the closed and overdue ones with something to pay and, for an active card, the
 * open one when it already holds something and falls due by the horizon.
 */
export function upcomingItems(entries: readonly TransactionView[], cards: readonly UpcomingCard[], today: string): UpcomingItem[] {
  const horizon = addDays(today, UPCOMING_DAYS);
  const items: UpcomingItem[] = [];
  for (const e of entries) {
    if (e.status !== 'pending' || (e.type !== 'income' && e.type !== 'expense') || e.date > horizon) continue;
    const categories = e.splits.length > 0 ? e.splits.map((s) => s.categoryName).join(' + ') : e.categoryName;
    items.push({
      key: `t:${e.id}`,
      date: e.date,
      label: e.description,
      detail: [categories, e.accountName].filter(Boolean).join(' · '),
      amount: e.type === 'income' ? e.amount : -e.amount,
      overdue: e.date < today,
      to: '/lancamentos',
    });
  }
  // Every invoice to pay that falls due by the horizon: an overdue one does not hide the next.
  for (const card of cards) {
    for (const invoice of card.invoicesToPay) {
      if (invoice.total <= 0 || invoice.dueDate > horizon) continue;
      const overdue = invoice.status === 'overdue';
      items.push({
        key: `c:${card.id}:${invoice.referenceMonth}`,
        date: invoice.dueDate,
        label: `Fatura ${card.name}`,
        detail: overdue ? 'Atrasada' : card.autoDebit ? 'Débito automático' : 'Fechada',
        amount: -invoice.total,
        overdue,
        to: '/cartoes',
      });
    }
    const open = card.currentInvoice;
    if (
      card.active &&
      open &&
      open.status === 'open' &&
      open.total > 0 &&
      open.dueDate <= horizon &&
      !card.invoicesToPay.some((i) => i.referenceMonth === open.referenceMonth)
    ) {
      items.push({
        key: `c:${card.id}:${open.referenceMonth}`,
        date: open.dueDate,
        label: `Fatura ${card.name}`,
        detail: 'Aberta',
        amount: -open.total,
        overdue: false,
        to: '/cartoes',
      });
    }
  }
  return items.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : collator.compare(a.label, b.label)));
}

/**
 * The items shown, at most UPCOMING_SHOWN in date order: every card bill, and the earliest of the
 * other items in the places left.
 */
export function upcomingShown(items: readonly UpcomingItem[]): UpcomingItem[] {
  const bills = items.filter((i) => i.key.startsWith('c:')).length;
  let room = Math.max(0, UPCOMING_SHOWN - bills);
  return items.filter((i) => i.key.startsWith('c:') || room-- > 0);
}

/** The line under an item's label: an overdue entry says so before its detail; an overdue invoice's detail already does. */
export function upcomingDetail(item: Pick<UpcomingItem, 'key' | 'detail' | 'overdue'>): string {
  return item.overdue && item.key.startsWith('t:') ? `Atrasado · ${item.detail}` : item.detail;
}

export const BUDGET_SHOWN = 5;

/** The lines with the highest use first; a line without a percentage counts as 999. */
export function budgetTop(lines: readonly BudgetLine[]): BudgetLine[] {
  const used = (l: BudgetLine) => l.usedPercent ?? 999;
  return [...lines].sort((a, b) => used(b) - used(a)).slice(0, BUDGET_SHOWN);
}

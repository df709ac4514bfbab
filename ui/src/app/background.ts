// The work the interface does on its own once the gates let the user in: the due recurring
// entries, the card invoices, the online data, the spending alerts and the due-date reminder,
// with their desktop notifications. A failure is only written to the console.
import { computed, effect } from '@preact/signals';
import { alertCommands } from '../api/alerts';
import { cardCommands } from '../api/cards';
import { liabilityCommands } from '../api/liabilities';
import type { CardSyncAnswer } from '../api/settings';
import { transactionCommands } from '../api/transactions';
import { addDays, addMonthsToMonth, monthOf, today } from '../lib/dates';
import { notify } from '../lib/notify';
import { STORAGE_KEYS, readStored, writeStored } from '../lib/storage';
import { errorText } from '../lib/text';
import { unlocked } from '../stores/gate';
import { cardsSettled, refreshOnline, syncCards } from '../stores/online';
import { preferences } from '../stores/preferences';
import * as recurring from '../stores/recurring';
import {
  type DueItem,
  autoPaidMessage,
  notifiedKeys,
  overdueMessage,
  reminderMessage,
  spendingKey,
  spendingMessage,
} from './notifications';

function logFailure(prefix: string) {
  return (err: unknown) => console.error(prefix, errorText(err));
}

/** Notifies what this synchronisation paid, and the overdue invoices at most once a day. */
export async function notifyCards(answer: CardSyncAnswer, day: string): Promise<void> {
  if (answer.autoPaid.length > 0) {
    const message = autoPaidMessage(answer.autoPaid);
    await notify(message.title, message.lines);
  }
  if (answer.overdue.length > 0 && readStored(STORAGE_KEYS.overdueDay) !== day) {
    const message = overdueMessage(answer.overdue);
    if (await notify(message.title, message.lines)) writeStored(STORAGE_KEYS.overdueDay, day);
  }
}

/** The spending alerts: each category notified at most once a month. */
export async function runSpendingAlerts(day: string = today()): Promise<void> {
  if (readStored(STORAGE_KEYS.spendingAlerts) === '0') return;
  const alerts = await alertCommands.spending(day);
  const month = monthOf(day);
  const already = notifiedKeys(readStored(STORAGE_KEYS.spendingNotified), month);
  const fresh = alerts.filter((a) => !already.includes(spendingKey(a)));
  if (fresh.length === 0) return;
  const message = spendingMessage(fresh);
  if (await notify(message.title, message.lines)) {
    const keys = [...already, ...fresh.map(spendingKey)];
    writeStored(STORAGE_KEYS.spendingNotified, JSON.stringify({ month, keys }));
  }
}

/** Everything that falls due up to `reminderDays` days from `day`. */
export async function gatherDue(day: string, reminderDays: number): Promise<DueItem[]> {
  const horizon = addDays(day, reminderDays);
  const from = `${addMonthsToMonth(monthOf(day), -1)}-01`;
  const [entries, cards, liabilities] = await Promise.all([
    transactionCommands.list({ from, to: horizon }, 'pending'),
    cardCommands.list(),
    liabilityCommands.list(),
  ]);
  const items: DueItem[] = [];
  for (const e of entries) {
    if (e.status !== 'pending' || (e.type !== 'income' && e.type !== 'expense') || e.date > horizon) continue;
    items.push({
      label: e.description,
      amount: e.type === 'income' ? e.amount : -e.amount,
      date: e.date,
      overdue: e.date < day,
    });
  }
  for (const card of cards.cards) {
    for (const invoice of card.invoicesToPay) {
      if (invoice.total <= 0 || invoice.dueDate > horizon) continue;
      items.push({ label: `Fatura ${card.name}`, amount: -invoice.total, date: invoice.dueDate, overdue: invoice.status === 'overdue' });
    }
  }
  for (const debt of liabilities.liabilities) {
    if (!debt.active || !debt.nextDueDate || debt.nextDueDate > horizon) continue;
    items.push({ label: `Parcela ${debt.name}`, amount: null, date: debt.nextDueDate, overdue: false });
  }
  return items;
}

/** The due-date reminder, once a day; a notification that was not shown is tried again later. */
export async function runReminder(reminderDays: number, day: string = today()): Promise<void> {
  if (readStored(STORAGE_KEYS.reminderDay) === day) return;
  const message = reminderMessage(await gatherDue(day, reminderDays), day);
  if (message === null || (await notify(message.title, message.lines))) writeStored(STORAGE_KEYS.reminderDay, day);
}

// The card synchronisation of the latest unlocking. The reminder waits for it, so that an invoice
// paid by automatic debit on opening is not announced as overdue.
let cardsSynced: Promise<void> = Promise.resolve();

/** What follows each unlocking: the recurring entries, then the cards, then the rest together. */
export async function afterUnlock(): Promise<void> {
  let synced = () => {};
  cardsSynced = new Promise((resolve) => (synced = resolve));
  cardsSettled.value = false;
  try {
    await recurring.sync().catch(logFailure('[recorrências] falha ao gerar:'));
    const day = today();
    // Settled on the answer: the notifications may wait for a permission the user has not given.
    const answer = await syncCards().finally(() => (cardsSettled.value = true));
    await notifyCards(answer, day);
  } catch (err) {
    logFailure('[cartões] falha na sincronização:')(err);
  } finally {
    cardsSettled.value = true;
    synced();
  }
  await Promise.all([
    refreshOnline(false).catch(logFailure('[online] falha:')),
    runSpendingAlerts().catch(logFailure('[alertas] falha:')),
  ]);
}

// One reminder at a time, after the cards: an unlocking and a preferences answer close together
// would otherwise both notify before either stored the day.
let reminderQueue: Promise<void> = Promise.resolve();

export function queueReminder(reminderDays: number): Promise<void> {
  reminderQueue = reminderQueue
    .then(() => cardsSynced)
    .then(() => runReminder(reminderDays))
    .catch(logFailure('[lembretes] falha:'));
  return reminderQueue;
}

const remindersOn = computed(() => preferences.value.reminders);
const reminderDays = computed(() => preferences.value.reminderDays);

/** Starts the background work at each unlocking; answers the stop. */
export function watchBackground(): () => void {
  let wasUnlocked = false;
  const stopJobs = effect(() => {
    const open = unlocked.value;
    if (open && !wasUnlocked) void afterUnlock();
    wasUnlocked = open;
  });
  const stopReminder = effect(() => {
    if (!unlocked.value || !remindersOn.value) return;
    void queueReminder(reminderDays.value);
  });
  return () => {
    stopJobs();
    stopReminder();
  };
}

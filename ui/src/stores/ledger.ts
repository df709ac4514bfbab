// The ledger's view: the month shown, the filters and the range, and the entries and summary of
// that period. Every load is numbered and an answer to an older load is dropped, so a quick change
// of month never shows another month's entries. The global search points the ledger at an entry
// through `showEntriesFound`.
import { signal } from '@preact/signals';
import {
  type TransactionFilter,
  type TransactionInput,
  type TransactionSummary,
  type TransactionView,
  transactionCommands,
} from '../api/transactions';
import { type PurchaseChanges, type PurchaseInput, cardCommands } from '../api/cards';
import { monthOf, monthRange, today } from '../lib/dates';

/** The ledger's optional conditions; the dates come from the month or the range. */
export type LedgerFilters = Omit<TransactionFilter, 'from' | 'to'>;

/** A chosen period shown in place of the month. */
export interface LedgerRange {
  from: string;
  to: string;
  label?: string;
}

export const ledgerMonth = signal(monthOf(today()));
export const ledgerFilters = signal<LedgerFilters>({});
/** A date range shown in place of the month, or null. */
export const ledgerRange = signal<LedgerRange | null>(null);
/** The entries of the period, newest first; null while loading. */
export const ledgerItems = signal<TransactionView[] | null>(null);
/** The period's totals (without the filters); null while loading. */
export const ledgerSummary = signal<TransactionSummary | null>(null);

/**
 * Counts the changes made to entries from this interface, so that what reads entries of its own
 * (the notice of planned entries whose date has come) reads them again.
 */
export const entriesChanged = signal(0);

export function noteEntriesChanged(): void {
  entriesChanged.value++;
}

let ticket = 0;

/** The period loaded: the range when one is set, else the whole shown month. */
export function ledgerPeriod(): { from: string; to: string } {
  const range = ledgerRange.value;
  return range ? { from: range.from, to: range.to } : monthRange(ledgerMonth.value);
}

/** Loads the period's entries and summary together; an older answer is dropped. */
export async function load(): Promise<void> {
  const mine = ++ticket;
  const { from, to } = ledgerPeriod();
  const [items, summary] = await Promise.all([
    transactionCommands.list({ ...ledgerFilters.value, from, to }),
    transactionCommands.summary(from, to),
  ]);
  if (mine !== ticket) return;
  ledgerItems.value = items;
  ledgerSummary.value = summary;
}

/** Shows another month (YYYY-MM): clears the range, the entries and the summary. */
export function setMonth(month: string): Promise<void> {
  ledgerMonth.value = month;
  ledgerRange.value = null;
  ledgerItems.value = null;
  ledgerSummary.value = null;
  return load();
}

/** Replaces the filters: clears the entries. */
export function setFilters(filters: LedgerFilters): Promise<void> {
  ledgerFilters.value = filters;
  ledgerItems.value = null;
  return load();
}

/** Replaces the filters and the range together (a saved filter). */
export function setView(filters: LedgerFilters, range: LedgerRange | null): Promise<void> {
  ledgerFilters.value = filters;
  ledgerRange.value = range;
  ledgerItems.value = null;
  ledgerSummary.value = null;
  return load();
}

async function thenLoad<T>(answer: Promise<T>): Promise<T> {
  const value = await answer;
  noteEntriesChanged();
  await load();
  return value;
}

export const create = (input: TransactionInput) => thenLoad(transactionCommands.create(input));
export const update = (id: string, input: TransactionInput) => thenLoad(transactionCommands.update(id, input));
export const cancel = (id: string) => thenLoad(transactionCommands.cancel(id));
export const setReconciled = (id: string, reconciled: boolean) =>
  thenLoad(transactionCommands.setReconciled(id, reconciled));
export const purchase = (input: PurchaseInput) => thenLoad(cardCommands.purchase(input));
export const updatePurchase = (id: string, changes: PurchaseChanges) => thenLoad(cardCommands.updatePurchase(id, changes));
export const cancelPurchase = (id: string) => thenLoad(cardCommands.cancelPurchase(id));

/** Filters the ledger by a searched text, moves it to a month (YYYY-MM) and loads that month. */
export function showEntriesFound(search: string, month: string): Promise<void> {
  ledgerFilters.value = { search };
  return setMonth(month);
}

// The ledger's view: the month shown and the filters that the entries page loads with.
// The global search points the ledger at an entry through `showEntriesFound`.
import { signal } from '@preact/signals';
import type { TransactionFilter } from '../api/transactions';
import { monthOf, today } from '../lib/dates';

/** The ledger's optional conditions; the dates come from the month or the range. */
export type LedgerFilters = Omit<TransactionFilter, 'from' | 'to'>;

export const ledgerMonth = signal(monthOf(today()));
export const ledgerFilters = signal<LedgerFilters>({});
/** A date range shown in place of the month, or null. */
export const ledgerRange = signal<{ from: string; to: string } | null>(null);

/** Filters the ledger by a searched text and moves it to a month (YYYY-MM). */
export function showEntriesFound(search: string, month: string): void {
  ledgerFilters.value = { search };
  ledgerRange.value = null;
  ledgerMonth.value = month;
}

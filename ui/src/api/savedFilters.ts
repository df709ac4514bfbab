// Saved filters of the entry list: a name, an optional period of their own and the filter keys.
// Every command answers the family's whole list.
import { call } from '../lib/transport';
import type { TransactionFilter } from './transactions';

export type SavedPeriod = 'this_month' | 'last_month' | 'last_90_days' | 'this_year';

/** The optional conditions of the entry list, without its dates. */
export type FilterKeys = Omit<TransactionFilter, 'from' | 'to'>;

export interface SavedFilter {
  id: string;
  name: string;
  period: SavedPeriod | null;
  filter: FilterKeys;
}

export interface SavedFilterInput {
  name: string;
  period: SavedPeriod | null;
  filter: FilterKeys;
}

export const savedFilterCommands = {
  list: () => call<SavedFilter[]>('list_saved_filters'),
  create: (input: SavedFilterInput) => call<SavedFilter[]>('create_saved_filter', { input }),
  remove: (id: string) => call<SavedFilter[]>('delete_saved_filter', { id }),
};

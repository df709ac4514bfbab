// The filter keys of the entry list and the saved filters: a key is kept only with a meaningful
// value, the further filters are counted, a saved period becomes a date range from today, and
// the saved filter that matches the current view is found by its keys in sorted order.
import type { FilterKeys, SavedFilter, SavedPeriod } from '../../api/savedFilters';
import { addDays, monthRange, monthOf, addMonthsToMonth } from '../../lib/dates';
import type { LedgerRange } from '../../stores/ledger';

/** Whether a value filters anything: not absent, null, false, empty text or an empty list. */
export function meaningful(value: unknown): boolean {
  if (value === undefined || value === null || value === false || value === '') return false;
  return !(Array.isArray(value) && value.length === 0);
}

/** The filter without the keys that filter nothing. */
export function cleanFilter(filter: FilterKeys): FilterKeys {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(filter)) if (meaningful(value)) out[key] = value;
  return out as FilterKeys;
}

/** The filter with one key written, or removed when its value filters nothing. */
export function withKey<K extends keyof FilterKeys>(filter: FilterKeys, key: K, value: FilterKeys[K] | undefined): FilterKeys {
  const out = { ...filter };
  if (meaningful(value)) out[key] = value;
  else delete out[key];
  return out;
}

export function hasFilter(filter: FilterKeys): boolean {
  return Object.values(filter).some(meaningful);
}

/** The keys of the panel of further filters. */
export const MORE_KEYS: readonly (keyof FilterKeys)[] = [
  'categoryIds',
  'amountMin',
  'amountMax',
  'projectId',
  'withAttachment',
  'shared',
  'uncategorized',
  'withBoleto',
  'createdBy',
];

/** How many further filters hold a meaningful value. */
export function moreCount(filter: FilterKeys): number {
  return MORE_KEYS.filter((key) => meaningful(filter[key])).length;
}

/** How many filters other than the search hold a meaningful value: what a folded row says it hides. */
export function foldedCount(filter: FilterKeys): number {
  return Object.entries(filter).filter(([key, value]) => key !== 'search' && meaningful(value)).length;
}

export const PERIOD_LABELS: Record<SavedPeriod, string> = {
  this_month: 'Este mês',
  last_month: 'Mês passado',
  last_90_days: 'Últimos 90 dias',
  this_year: 'Este ano',
};

export const PERIODS = Object.keys(PERIOD_LABELS) as SavedPeriod[];

/** The range of a saved period, counted from the local date `today` (YYYY-MM-DD). */
export function periodRange(period: SavedPeriod, today: string): LedgerRange {
  const label = PERIOD_LABELS[period];
  switch (period) {
    case 'this_month':
      return { ...monthRange(monthOf(today)), label };
    case 'last_month':
      return { ...monthRange(addMonthsToMonth(monthOf(today), -1)), label };
    case 'last_90_days':
      return { from: addDays(today, -89), to: today, label };
    case 'this_year':
      return { from: `${today.slice(0, 4)}-01-01`, to: `${today.slice(0, 4)}-12-31`, label };
  }
}

/** JSON text with the keys of every object in sorted order, as the native side answers it. */
export function sortedJson(value: unknown): string {
  const sorted = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(sorted);
    if (v !== null && typeof v === 'object') {
      const out: Record<string, unknown> = {};
      for (const key of Object.keys(v).sort()) out[key] = sorted((v as Record<string, unknown>)[key]);
      return out;
    }
    return v;
  };
  return JSON.stringify(sorted(value));
}

/**
 * The first saved filter whose keys equal the current cleaned filter and whose period label
 * equals the current range's label (both absent counts as equal).
 */
export function activeSaved(list: readonly SavedFilter[], filter: FilterKeys, range: LedgerRange | null): SavedFilter | undefined {
  const current = sortedJson(cleanFilter(filter));
  const rangeLabel = range?.label ?? null;
  return list.find(
    (saved) =>
      sortedJson(cleanFilter(saved.filter)) === current && (saved.period ? PERIOD_LABELS[saved.period] : null) === rangeLabel,
  );
}

// The net worth: what the family has and owes now, and the stored monthly history. Each answer
// also stores the snapshot of the month of the local date sent as `today`.
import { addMonthsToMonth, formatDate, today } from '../lib/dates';
import { call } from '../lib/transport';

export interface NetWorthParts {
  accounts: number;
  investments: number;
  assets: number;
  liabilities: number;
  cards: number;
  totalAssets: number;
  totalLiabilities: number;
  net: number;
}

export interface PatrimonyMonth extends NetWorthParts {
  /** "YYYY-MM". */
  month: string;
  /** The month's net in today's money, or null when it cannot be computed. */
  netToday: number | null;
}

export interface Patrimony {
  current: NetWorthParts;
  /** Oldest month first. */
  history: PatrimonyMonth[];
  changeFromPrevious: number | null;
  /** YYYY-MM-DD: the day the snapshot compared was last taken; null without a change. */
  changeSince: string | null;
}

/**
 * What the change covers when it is not the month before: "desde 15/01/2025", the day the
 * snapshot it compares to was taken. Null for a change from the month before, or without one.
 */
export function changeSinceLabel(patrimony: Pick<Patrimony, 'history' | 'changeSince'>): string | null {
  const { history, changeSince } = patrimony;
  if (!changeSince || history.length < 2) return null;
  const latest = history[history.length - 1].month;
  if (history[history.length - 2].month === addMonthsToMonth(latest, -1)) return null;
  return `desde ${formatDate(changeSince)}`;
}

export const patrimonyCommands = {
  get: () => call<Patrimony>('get_patrimony', { today: today() }),
};

// The net worth: what the family has and owes now, and the stored monthly history. Each answer
// also stores the snapshot of the month of the local date sent as `today`.
import { today } from '../lib/dates';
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
}

export const patrimonyCommands = {
  get: () => call<Patrimony>('get_patrimony', { today: today() }),
};

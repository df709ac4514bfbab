// What lies ahead and what repeats: the balance forecast, the month calendar and the subscriptions
// overview, as the native side writes them.
import { call } from '../lib/transport';

export interface ForecastMonth {
  /** YYYY-MM. */
  month: string;
  opening: number;
  /** Positive. */
  income: number;
  /** Positive. */
  expense: number;
  /** Signed: money leaving the active accounts is negative. */
  transfers: number;
  /** Positive. */
  cardInvoices: number;
  closing: number;
}

export interface Forecast {
  opening: number;
  months: ForecastMonth[];
  income: number;
  expense: number;
  transfers: number;
  cardInvoices: number;
  closing: number;
  goesNegative: boolean;
  lowest: { date: string; balance: number };
}

export type CalendarState = 'done' | 'planned' | 'overdue' | 'projected';

export interface CalendarItem {
  kind: string;
  state: CalendarState;
  label: string;
  detail: string | null;
  /** Signed centavos; 0 for a transfer between accounts; null while the amount is still open. */
  amount: number | null;
}

export interface CalendarDay {
  date: string;
  items: CalendarItem[];
  net: number;
}

export interface MonthCalendar {
  month: string;
  days: CalendarDay[];
  totalIn: number;
  totalOut: number;
}

export interface DetectedSubscription {
  key: string;
  description: string;
  lastAmount: number;
  previousAmount: number | null;
  increaseBp: number | null;
  months: number;
  lastDate: string;
  accountId: string | null;
  creditCardId: string | null;
  categoryId: string | null;
  sourceName: string | null;
}

export interface KnownSubscription {
  recurringId: string;
  description: string;
  monthlyAmount: number;
  sourceName: string | null;
}

export interface SubscriptionsOverview {
  detected: DetectedSubscription[];
  known: KnownSubscription[];
  monthlyTotal: number;
  yearlyTotal: number;
}

export const planningCommands = {
  forecast: (months: number) => call<Forecast>('get_forecast', { months }),
  calendar: (month: string) => call<MonthCalendar>('get_calendar', { month }),
  subscriptions: (today: string) => call<SubscriptionsOverview>('subscriptions_overview', { today }),
  ignoreSubscription: (key: string, today: string) =>
    call<SubscriptionsOverview>('ignore_subscription', { key, today }),
};

// Recurring rules as the native side writes them, the schedule preview, and the commands that
// generate, change and list the rules.
import { call } from '../lib/transport';

export type RecurringType = 'income' | 'expense' | 'transfer';
export type Frequency = 'monthly' | 'weekly' | 'yearly' | 'custom';
export type DayRule = 'fixed' | 'business_day' | 'business_from_end' | 'calendar_from_end';
export type BusinessShift = 'none' | 'previous' | 'next';
export type AmountRule = 'fixed' | 'per_business_day';
export type DaysReference = 'same_month' | 'next_month' | 'previous_month';
export type RecurringStatus = 'active' | 'paused' | 'ended';

/** The keys of a rule's day and amount rules. */
export interface RuleKeys {
  dayRule: DayRule;
  dayRuleN: number | null;
  businessShift: BusinessShift;
  amountRule: AmountRule;
  dailyAmount: number | null;
  daysReference: DaysReference;
}

/** The schedule of a rule that is not saved yet. */
export interface ScheduleInput extends RuleKeys {
  frequency: Frequency;
  intervalCount: number;
  startDate: string;
  endDate: string | null;
  occurrences: number | null;
  /** Centavos, 0 for an amount per business day; null while the amount is not typed. */
  amount: number | null;
}

export interface RecurringInput extends RuleKeys {
  type: RecurringType;
  description: string;
  amount: number;
  frequency: Frequency;
  intervalCount: number;
  startDate: string;
  endDate: string | null;
  occurrences: number | null;
  accountId: string | null;
  creditCardId: string | null;
  destinationAccountId: string | null;
  /** "" for a transfer. */
  categoryId: string;
  responsibleUserId: string | null;
  projectId?: string | null;
}

export interface RecurringItem extends RuleKeys {
  id: string;
  type: RecurringType;
  description: string;
  amount: number;
  frequency: Frequency;
  intervalCount: number;
  startDate: string;
  endDate: string | null;
  occurrences: number | null;
  accountId: string | null;
  accountName: string | null;
  creditCardId: string | null;
  creditCardName: string | null;
  destinationAccountId: string | null;
  destinationAccountName: string | null;
  categoryId: string;
  categoryName: string;
  responsibleUserId: string | null;
  responsibleName: string | null;
  projectId: string | null;
  status: RecurringStatus;
  /** Up to three. */
  nextDates: string[];
  nextAmounts: number[];
  generatedCount: number;
  canDelete: boolean;
}

export interface RecurringList {
  items: RecurringItem[];
  monthlyIncome: number;
  monthlyExpense: number;
  monthlyNet: number;
  /** The pending entries that an edit of a rule cancelled; 0 in every other answer. */
  cancelledByEdit: number;
}

export interface SchedulePreview {
  nextDates: string[];
  nextAmounts: (number | null)[];
  nextBusinessDays: (number | null)[];
  holidaysKnown: boolean;
  totalCount: number | null;
  lastDate: string | null;
  pastCount: number;
}

export interface RecurringSkip {
  recurringId: string;
  date: string;
  description: string;
  reason: string;
}

export interface RecurringSyncResult {
  generatedPending: number;
  generatedPurchases: number;
  skipped: RecurringSkip[];
}

export const recurringCommands = {
  list: () => call<RecurringList>('list_recurring'),
  sync: (today: string) => call<RecurringSyncResult>('sync_recurring', { today }),
  create: (input: RecurringInput) => call<RecurringList>('create_recurring', { input }),
  update: (id: string, input: RecurringInput) => call<RecurringList>('update_recurring', { id, input }),
  pause: (id: string) => call<RecurringList>('pause_recurring', { id }),
  resume: (id: string) => call<RecurringList>('resume_recurring', { id }),
  end: (id: string) => call<RecurringList>('end_recurring', { id }),
  remove: (id: string) => call<RecurringList>('delete_recurring', { id }),
  /** With `id`, the rule being edited: the past count is then what saving will really create. */
  preview: (input: ScheduleInput, id?: string) =>
    call<SchedulePreview>('preview_recurring', id ? { input, id } : { input }),
};

// Budgets per main expense category: the month view with what rolls over, and the commands that
// set, remove and copy a month's budgets. Every change answers the month view.
import type { CategoryColor } from '../lib/palette';
import { today } from '../lib/dates';
import { call } from '../lib/transport';

export type BudgetStatus = 'ok' | 'warning' | 'over';

export interface BudgetLine {
  categoryId: string;
  categoryName: string;
  color: CategoryColor | null;
  categoryActive: boolean;
  budgeted: number;
  seasonal: number;
  seasonalItems: string[];
  hasBudget: boolean;
  rollover: boolean;
  carried: number;
  available: number;
  spent: number;
  pending: number;
  remaining: number;
  /** Whole percent of `available` spent; null when nothing is available. */
  usedPercent: number | null;
  status: BudgetStatus;
}

export interface UnbudgetedSpending {
  /** Null for the entries without a category. */
  categoryId: string | null;
  categoryName: string;
  color: CategoryColor | null;
  spent: number;
  pending: number;
}

export interface BudgetMonthView {
  year: number;
  month: number;
  lines: BudgetLine[];
  totalBudgeted: number;
  totalAvailable: number;
  totalSpent: number;
  totalPending: number;
  totalRemaining: number;
  totalUsedPercent: number | null;
  totalStatus: BudgetStatus;
  unbudgeted: UnbudgetedSpending[];
  unbudgetedTotal: number;
}

export interface BudgetMonthCopy {
  copied: number;
  month: BudgetMonthView;
}

export const budgetCommands = {
  month: (year: number, month: number) => call<BudgetMonthView>('get_budget_month', { year, month }),
  set: (year: number, month: number, categoryId: string, amount: number) =>
    call<BudgetMonthView>('set_budget', { year, month, categoryId, amount }),
  remove: (year: number, month: number, categoryId: string) =>
    call<BudgetMonthView>('remove_budget', { year, month, categoryId }),
  copyPrevious: (year: number, month: number) => call<BudgetMonthCopy>('copy_previous_budgets', { year, month }),
};

export interface BudgetYearMonth {
  /** Null when the month has no budget. */
  budgeted: number | null;
  seasonal: number;
  spent: number;
  pending: number;
}

export interface BudgetYearLine {
  categoryId: string;
  categoryName: string;
  color: CategoryColor | null;
  categoryActive: boolean;
  months: BudgetYearMonth[];
  planned: number;
  spent: number;
  projection: number;
  lastYearSpent: number;
}

export interface SeasonalItem {
  id: string;
  description: string;
  categoryId: string;
  categoryName: string;
  amount: number;
  month: number;
  startYear: number;
  endYear: number | null;
}

export interface SeasonalInput {
  description: string;
  categoryId: string;
  amount: number;
  month: number;
  startYear: number;
  endYear: number | null;
}

export interface BudgetYearView {
  year: number;
  lines: BudgetYearLine[];
  plannedByMonth: number[];
  spentByMonth: number[];
  planned: number;
  spent: number;
  projection: number;
  seasonalItems: SeasonalItem[];
  seasonalTotal: number;
  monthlyProvision: number;
  monthsElapsed: number;
}

export interface BudgetYearCopy {
  copied: number;
  year: BudgetYearView;
}

/** The year commands; each sends today's local date, which decides the months already closed. */
export const budgetYearCommands = {
  year: (year: number) => call<BudgetYearView>('get_budget_year', { year, today: today() }),
  setYear: (year: number, categoryId: string, amounts: (number | null)[]) =>
    call<BudgetYearView>('set_year_budgets', { year, categoryId, amounts, today: today() }),
  copyPreviousYear: (year: number) => call<BudgetYearCopy>('copy_previous_year_budgets', { year, today: today() }),
  createSeasonal: (input: SeasonalInput, year: number) =>
    call<BudgetYearView>('create_seasonal_item', { input, year, today: today() }),
  updateSeasonal: (id: string, input: SeasonalInput, year: number) =>
    call<BudgetYearView>('update_seasonal_item', { id, input, year, today: today() }),
  deleteSeasonal: (id: string, year: number) => call<BudgetYearView>('delete_seasonal_item', { id, year, today: today() }),
};

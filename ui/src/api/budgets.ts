// Budgets per main expense category: the month view with what rolls over, and the commands that
// set, remove and copy a month's budgets. Every change answers the month view.
import type { CategoryColor } from '../lib/palette';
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

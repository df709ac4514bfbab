// The family's savings goals as the native side computes them (progress, what is missing, what to
// save per month, the reserve target), and the commands that change them. Every change answers
// the whole overview.
import { call } from '../lib/transport';

export interface GoalView {
  id: string;
  name: string;
  active: boolean;
  targetAmount: number;
  currentAmount: number;
  /** Whole percent; may pass 100. */
  progressPercent: number;
  remaining: number;
  deadline: string | null;
  completed: boolean;
  overdue: boolean;
  monthsLeft: number | null;
  monthlyNeeded: number | null;
  reserveMonths: number | null;
  reserveMonthlyExpense: number | null;
  accountId: string | null;
  accountName: string | null;
  inflationAdjusted: boolean;
  targetBase: number | null;
  /** YYYY-MM */
  targetBaseMonth: string | null;
  responsibleUserId: string | null;
  responsibleName: string | null;
  description: string | null;
  hasMovements: boolean;
}

export interface GoalList {
  goals: GoalView[];
  activeSaved: number;
  activeTarget: number;
}

export interface GoalInput {
  name: string;
  targetAmount: number;
  deadline: string | null;
  responsibleUserId: string | null;
  description: string | null;
  accountId: string | null;
  inflationAdjusted: boolean;
  reserveMonths: number | null;
}

export type GoalMovementInput =
  | { amount: number; date: string }
  | { amount: number; date: string; fromAccountId: string; toAccountId: string };

export interface GoalMovement {
  id: string;
  kind: 'deposit' | 'withdraw';
  date: string;
  amount: number;
  balanceAfter: number;
  fromAccountName: string | null;
  toAccountName: string | null;
}

export const goalCommands = {
  list: () => call<GoalList>('list_goals'),
  monthlyExpenseAverage: () => call<number | null>('monthly_expense_average'),
  create: (input: GoalInput) => call<GoalList>('create_goal', { input }),
  update: (id: string, input: GoalInput) => call<GoalList>('update_goal', { id, input }),
  deposit: (id: string, input: GoalMovementInput) => call<GoalList>('deposit_goal', { id, input }),
  withdraw: (id: string, input: GoalMovementInput) => call<GoalList>('withdraw_goal', { id, input }),
  history: (id: string) => call<GoalMovement[]>('goal_history', { id }),
  archive: (id: string) => call<GoalList>('archive_goal', { id }),
  reactivate: (id: string) => call<GoalList>('reactivate_goal', { id }),
  remove: (id: string) => call<GoalList>('delete_goal', { id }),
};

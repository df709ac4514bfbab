// The period reports and the tag report, as the native side writes them. Amounts are centavos,
// shares and rates basis points. They only read.
import { call } from '../lib/transport';

/** The period sent to the period reports; `responsibleUserId` null means the whole family. */
export interface ReportFilter {
  from: string;
  to: string;
  responsibleUserId: string | null;
}

export interface SubcategoryShare {
  categoryId: string;
  name: string;
  /** The entries booked on the main category itself. */
  direct: boolean;
  amount: number;
  count: number;
  /** Of the main category's amount. */
  shareBp: number;
}

export interface CategoryShare {
  /** null for the entries without category. */
  categoryId: string | null;
  name: string;
  color: string | null;
  amount: number;
  count: number;
  /** Of the report's total. */
  shareBp: number;
  subcategories: SubcategoryShare[];
}

export interface CategoryReport {
  total: number;
  /** Largest first. */
  categories: CategoryShare[];
}

export interface MonthTotals {
  year: number;
  month: number;
  income: number;
  expense: number;
  net: number;
  savingsRateBp: number | null;
}

export interface MonthlyTotals {
  /** Oldest first. */
  months: MonthTotals[];
  totalIncome: number;
  totalExpense: number;
  totalNet: number;
  savingsRateBp: number | null;
}

export interface BalancePoint {
  year: number;
  month: number;
  /** The month's last day. */
  date: string;
  balance: number;
  /** How many active accounts existed on that day. */
  accounts: number;
}

export interface BalanceEvolution {
  points: BalancePoint[];
}

export interface ResponsibleShare {
  userId: string | null;
  name: string;
  amount: number;
  count: number;
  shareBp: number;
}

export interface PaymentShare {
  kind: 'card' | 'account';
  id: string;
  name: string;
  amount: number;
  count: number;
  shareBp: number;
}

export interface ExpenseSplit {
  total: number;
  byResponsible: ResponsibleShare[];
  byPayment: PaymentShare[];
}

export interface ExpenseRow {
  id: string;
  date: string;
  description: string;
  categoryId: string | null;
  categoryName: string | null;
  paymentKind: 'card' | 'account' | string;
  paymentName: string;
  amount: number;
}

export interface TagTotals {
  id: string;
  name: string;
  count: number;
  income: number;
  expense: number;
}

/** "" (everybody) is sent as null. */
function responsible(userId: string | null | undefined): string | null {
  return userId ? userId : null;
}

function filterArgs(filter: ReportFilter) {
  return { filter: { from: filter.from, to: filter.to, responsibleUserId: responsible(filter.responsibleUserId) } };
}

export const reportCommands = {
  expensesByCategory: (filter: ReportFilter) => call<CategoryReport>('report_expenses_by_category', filterArgs(filter)),
  incomeByCategory: (filter: ReportFilter) => call<CategoryReport>('report_income_by_category', filterArgs(filter)),
  cashFlow: (year: number, month: number, months: number, responsibleUserId: string | null) =>
    call<MonthlyTotals>('report_cash_flow', { year, month, months, responsibleUserId: responsible(responsibleUserId) }),
  balanceEvolution: (year: number, month: number, months: number) =>
    call<BalanceEvolution>('report_balance_evolution', { year, month, months }),
  expenseSplit: (filter: ReportFilter) => call<ExpenseSplit>('report_expense_split', filterArgs(filter)),
  topExpenses: (filter: ReportFilter) => call<ExpenseRow[]>('report_top_expenses', filterArgs(filter)),
};

export const tagReportCommands = {
  totals: (from: string, to: string) => call<TagTotals[]>('report_by_tag', { period: { from, to } }),
};

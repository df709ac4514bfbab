// The period reports, the tag report and the year reports, as the native side writes them. Amounts
// are centavos, shares and rates basis points. They only read, except the annual workbook export.
import { saveFileAs } from '../lib/files';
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

/** One row of the annual statement: a main category (level 0) or a line under it (level 1). */
export interface AnnualStatementRow {
  /** null for "Sem categoria"; on a "Sem subcategoria" line, the main category's id. */
  categoryId: string | null;
  name: string;
  level: number;
  /** January to December. */
  months: number[];
  total: number;
  average: number;
  previousTotal: number;
  changeBp: number | null;
}

export interface AnnualStatementSection {
  rows: AnnualStatementRow[];
  months: number[];
  total: number;
  average: number;
  previousTotal: number;
  changeBp: number | null;
}

export interface AnnualStatement {
  year: number;
  income: AnnualStatementSection;
  expense: AnnualStatementSection;
  /** Income minus expense, month by month. */
  result: number[];
  resultTotal: number;
  previousResultTotal: number;
  savingsRateBp: number | null;
  previousSavingsRateBp: number | null;
  /** The divisor of every average. */
  monthsCounted: number;
}

export interface TaxAccountLine {
  name: string;
  institution: string | null;
  /** false for an archived account. */
  active: boolean;
  /** Balance on 31/12 of the year before; null when the account did not exist yet. */
  previous: number | null;
  current: number | null;
}

export interface TaxHolding {
  name: string;
  detail: string | null;
  cost: number;
  current: number;
}

export interface TaxDebt {
  name: string;
  balanceAtYearEnd: number;
}

export interface DeductibleItem {
  date: string;
  description: string;
  categoryName: string;
  responsibleName: string | null;
  amount: number;
}

export interface DeductibleGroup {
  kind: 'health' | 'education';
  total: number;
  items: DeductibleItem[];
}

export interface TaxReport {
  year: number;
  accounts: TaxAccountLine[];
  investments: TaxHolding[];
  assets: TaxHolding[];
  debts: TaxDebt[];
  deductibles: DeductibleGroup[];
  incomes: { categoryName: string; amount: number }[];
  incomeTotal: number;
  dividends: { kind: string; label: string; amount: number }[];
}

export interface YearTotals {
  income: number;
  expense: number;
  net: number;
  savingsRateBp: number | null;
}

export interface YearReview {
  year: number;
  totals: YearTotals;
  /** null when the year before had neither income nor expense. */
  previous: YearTotals | null;
  /** January to December. */
  months: MonthTotals[];
  bestMonth: MonthTotals | null;
  worstMonth: MonthTotals | null;
  /** At most five; shares of the whole year's expense. */
  topCategories: CategoryShare[];
  topExpenses: ExpenseRow[];
  /** [month "YYYY-MM", net worth] of the year's first and last snapshot. */
  patrimonyStart: [string, number] | null;
  patrimonyEnd: [string, number] | null;
  dividends: number;
  goalsCompleted: string[];
  subscriptionsMonthly: number;
  transactionsCount: number;
}

export const yearReportCommands = {
  taxReport: (year: number) => call<TaxReport>('get_tax_report', { year }),
  annualStatement: (year: number, today: string, responsibleUserId: string | null) =>
    call<AnnualStatement>('annual_statement', { year, today, responsibleUserId: responsible(responsibleUserId) }),
  yearReview: (year: number, today: string) => call<YearReview>('year_review', { year, today }),
};

/** The workbook of the annual statement, written where the user chooses; nothing when cancelled. */
export function exportAnnualStatement(year: number, today: string, responsibleUserId: string | null) {
  return saveFileAs<null>({
    command: 'export_annual_statement',
    args: { year, today, responsibleUserId: responsible(responsibleUserId) },
    defaultName: `DRE ${year}.xlsx`,
    filters: [{ name: 'Planilha do Excel', extensions: ['xlsx'] }],
  });
}

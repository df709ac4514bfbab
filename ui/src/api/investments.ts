// The family's investments as the native side values them, and the commands that change them.
// Every command that changes an investment answers the whole list.
import { call } from '../lib/transport';

export type InvestmentType =
  | 'treasury'
  | 'cdb'
  | 'lci_lca'
  | 'stock'
  | 'reit'
  | 'etf'
  | 'fund'
  | 'crypto'
  | 'pension'
  | 'other';
export type Indexer = 'cdi' | 'selic';
export type DividendKind = 'dividend' | 'jcp' | 'income' | 'other';

export interface Totals {
  current: number;
  invested: number;
  result: number;
  resultPercentBp: number | null;
}

export interface TypeTotals {
  type: string;
  count: number;
  current: number;
  result: number;
  resultPercentBp: number | null;
}

export interface Quote {
  price: number;
  changeBp: number | null;
  /** When the price was fetched, in UTC. */
  fetchedAt: string;
}

export interface Benchmark {
  from: string;
  cdiBp: number | null;
  ipcaBp: number | null;
}

export interface InvestmentView {
  id: string;
  name: string;
  institution: string | null;
  type: string;
  quantityE8: number | null;
  averagePrice: number | null;
  investedAmount: number;
  currentValue: number;
  applicationDate: string | null;
  responsibleUserId: string | null;
  active: boolean;
  result: number;
  resultPercentBp: number | null;
  indexer: Indexer | null;
  indexerPercentBp: number | null;
  accruedUntil: string | null;
  quoteSymbol: string | null;
  quote: Quote | null;
  dividendsTotal: number;
  resultWithDividends: number;
  resultWithDividendsBp: number | null;
  benchmark: Benchmark | null;
  percentOfCdiBp: number | null;
  realGainBp: number | null;
  indexValue: number | null;
}

export interface InvestmentList {
  total: Totals;
  byType: TypeTotals[];
  investments: InvestmentView[];
}

export interface InvestmentInput {
  name: string;
  institution: string | null;
  type: string;
  /** The quantity as typed, trimmed; the native side reads it. */
  quantity: string | null;
  averagePrice: number | null;
  investedAmount: number;
  currentValue: number;
  applicationDate: string | null;
  responsibleUserId: string | null;
  indexer: Indexer | null;
  indexerPercentBp: number | null;
  quoteSymbol: string | null;
}

export interface MovementInput {
  amount: number;
  date: string;
  accountId: string | null;
  quantity: string | null;
}

export interface MovementRow {
  id: string;
  kind: 'deposit' | 'redeem';
  date: string;
  amount: number;
  accountName: string | null;
  quantityDeltaE8: number | null;
  undone: boolean;
}

export interface DividendInput {
  kind: DividendKind;
  amount: number;
  date: string;
  accountId: string;
  categoryId: string;
}

export interface DividendRow {
  id: string;
  kind: string;
  date: string;
  amount: number;
  accountName: string | null;
}

export interface PeriodReturn {
  key: string;
  from: string;
  returnBp: number | null;
  gain: number;
  cdiBp: number | null;
  percentOfCdiBp: number | null;
  realGainBp: number | null;
}

export interface ReturnGroup {
  id: string;
  periods: PeriodReturn[];
}

export interface Returns {
  portfolio: { periods: PeriodReturn[] };
  byType: ReturnGroup[];
  byInvestment: ReturnGroup[];
}

export interface HistoryPoint {
  date: string;
  value: number;
  invested: number;
}

export interface History {
  points: HistoryPoint[];
  period: PeriodReturn | null;
}

export interface AllocationLine {
  type: string;
  current: number;
  currentBp: number;
  targetBp: number;
  difference: number;
}

export interface Allocation {
  total: number;
  hasTargets: boolean;
  lines: AllocationLine[];
  suggestion: string | null;
}

export interface AllocationTarget {
  type: string;
  percentBp: number;
}

export const investmentCommands = {
  list: () => call<InvestmentList>('list_investments'),
  create: (input: InvestmentInput) => call<InvestmentList>('create_investment', { input }),
  update: (id: string, input: InvestmentInput) => call<InvestmentList>('update_investment', { id, input }),
  updateValue: (id: string, currentValue: number) =>
    call<InvestmentList>('update_investment_value', { id, currentValue }),
  archive: (id: string) => call<InvestmentList>('archive_investment', { id }),
  reactivate: (id: string) => call<InvestmentList>('reactivate_investment', { id }),
  remove: (id: string) => call<InvestmentList>('delete_investment', { id }),
  rebuildFromIndex: (id: string) => call<InvestmentList>('rebuild_investment_from_index', { id }),
  deposit: (id: string, input: MovementInput) => call<InvestmentList>('deposit_investment', { id, input }),
  redeem: (id: string, input: MovementInput) => call<InvestmentList>('redeem_investment', { id, input }),
  movements: (id: string) => call<MovementRow[]>('investment_movements', { id }),
  undoMovement: (id: string, movementId: string) =>
    call<InvestmentList>('undo_investment_movement', { id, movementId }),
  dividends: (investmentId: string) => call<DividendRow[]>('list_dividends', { investmentId }),
  addDividend: (investmentId: string, input: DividendInput) => call<unknown>('add_dividend', { investmentId, input }),
  undoDividend: (dividendId: string) => call<unknown>('undo_dividend', { dividendId }),
  returns: (today: string) => call<Returns>('portfolio_returns', { today }),
  history: (investmentId: string | null, from: string | null, today: string) =>
    call<History>('portfolio_history', { investmentId, from, today }),
  allocation: () => call<Allocation>('get_allocation'),
  setAllocation: (targets: AllocationTarget[]) => call<Allocation>('set_allocation_targets', { targets }),
};

/** A category as the dividend form needs it. */
export interface CategoryChoice {
  id: string;
  name: string;
  kind: string;
  parentId: string | null;
  active: boolean;
}

/** The family's categories, for the income category of a dividend. */
export const listCategories = () => call<CategoryChoice[]>('list_categories');

// The ledger's entries as the native side writes them, and the commands that read them.
import { call } from '../lib/transport';

export type TransactionType = 'income' | 'expense' | 'transfer' | 'card_payment' | 'investment' | 'redemption';
export type TransactionStatus = 'pending' | 'confirmed' | 'cancelled';

export interface TransactionSplitView {
  categoryId: string;
  categoryName: string;
  amount: number;
}

export interface TagRef {
  id: string;
  name: string;
}

export interface TransactionView {
  id: string;
  type: TransactionType;
  description: string;
  /** Centavos, always positive. */
  amount: number;
  date: string;
  status: TransactionStatus;
  accountId: string | null;
  accountName: string | null;
  destinationAccountId: string | null;
  destinationAccountName: string | null;
  categoryId: string | null;
  categoryName: string | null;
  responsibleUserId: string | null;
  responsibleName: string | null;
  notes: string | null;
  creditCardId: string | null;
  creditCardName: string | null;
  installmentCount: number | null;
  investmentId: string | null;
  investmentName: string | null;
  splits: TransactionSplitView[];
  tags: TagRef[];
  reconciled: boolean;
  projectId: string | null;
  projectName: string | null;
  attachmentCount: number;
  shared: boolean;
  boletoCode: string | null;
  createdBy: string | null;
  createdByName: string | null;
  createdAt: string;
  updatedByName: string | null;
  updatedAt: string;
}

/** The search of the ledger: a required date range and optional conditions. */
export interface TransactionFilter {
  from: string;
  to: string;
  accountId?: string | null;
  categoryId?: string | null;
  type?: TransactionType | null;
  responsibleUserId?: string | null;
  search?: string | null;
  includeCancelled?: boolean;
  creditCardId?: string | null;
  tagId?: string | null;
  unreconciled?: boolean;
  categoryIds?: string[];
  amountMin?: number | null;
  amountMax?: number | null;
  projectId?: string | null;
  withAttachment?: boolean;
  shared?: boolean;
  uncategorized?: boolean;
  withBoleto?: boolean;
  createdBy?: string | null;
}

/** The period's confirmed income and expense; `net` is their difference. */
export interface TransactionSummary {
  income: number;
  expense: number;
  net: number;
}

/** One category's share of a split entry. */
export interface SplitInput {
  categoryId: string;
  amount: number;
}

/** An entry as written by the form: amounts in centavos. */
export interface TransactionInput {
  type: 'income' | 'expense' | 'transfer';
  description: string;
  amount: number;
  date: string;
  accountId: string;
  destinationAccountId: string | null;
  categoryId: string | null;
  responsibleUserId: string | null;
  status: 'pending' | 'confirmed';
  notes: string | null;
  splits: SplitInput[];
  tags: string[];
}

export const transactionCommands = {
  /** With `status`, only the entries of that status. */
  list: (filter: TransactionFilter, status?: TransactionStatus) =>
    call<TransactionView[]>('list_transactions', status === undefined ? { filter } : { filter, status }),
  summary: (from: string, to: string) => call<TransactionSummary>('transaction_summary', { from, to }),
  create: (input: TransactionInput) => call<TransactionView>('create_transaction', { input }),
  update: (id: string, input: TransactionInput) => call<TransactionView>('update_transaction', { id, input }),
  cancel: (id: string) => call<unknown>('cancel_transaction', { id }),
  setReconciled: (id: string, reconciled: boolean) =>
    call<unknown>('set_transaction_reconciled', { id, reconciled }),
  overduePending: (today: string) => call<TransactionView[]>('list_overdue_pending', { today }),
  /** How many overdue planned entries there are, and the first `limit` of them. */
  overdueCount: (today: string, limit = 0) =>
    call<{ count: number; entries: TransactionView[] }>('list_overdue_pending', { today, limit }),
  settlePending: (ids: string[], action: 'confirm' | 'cancel', today: string) =>
    call<unknown>('settle_pending', { ids, action, today }),
};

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

export const transactionCommands = {
  list: (filter: TransactionFilter) => call<TransactionView[]>('list_transactions', { filter }),
};

// The family's credit cards as the native side writes them: the list with each card's figures,
// one card's invoices with their installments, and the commands on cards, purchases and invoices.
import { call } from '../lib/transport';
import type { SplitInput, TagRef, TransactionSplitView } from './transactions';

export type InvoiceStatus = 'open' | 'closed' | 'overdue' | 'paid' | 'partially_paid';

export interface CardSummary {
  id: string;
  name: string;
  institution: string | null;
  brand: string | null;
  creditLimit: number;
  closingDay: number;
  dueDay: number;
  ownerUserId: string | null;
  paymentAccountId: string | null;
  paymentAccountName: string | null;
  autoDebit: boolean;
  autoDebitSince: string | null;
  businessDays: boolean;
  minimumPercentBp: number;
  active: boolean;
  used: number;
  available: number;
  overLimit: boolean;
  /** The invoice a purchase made today falls in. */
  currentInvoice: { referenceMonth: string; total: number; closingDate: string; dueDate: string; status: InvoiceStatus } | null;
  invoiceToPay: InvoiceToPay | null;
  /** Every closed or overdue invoice with a positive total, oldest first. */
  invoicesToPay: InvoiceToPay[];
}

export interface InvoiceToPay {
  referenceMonth: string;
  total: number;
  dueDate: string;
  status: InvoiceStatus;
}

export interface CardList {
  cards: CardSummary[];
  /** The family's unpaid card debt. */
  outstandingTotal: number;
}

export interface InstallmentView {
  id: string;
  /** The purchase entry. */
  transactionId: string;
  description: string;
  categoryId: string | null;
  categoryName: string | null;
  responsibleUserId: string | null;
  responsibleName: string | null;
  purchaseDate: string;
  purchaseAmount: number;
  number: number;
  totalInstallments: number;
  amount: number;
  dueDate?: string;
  status?: string;
  splits: TransactionSplitView[];
  tags: TagRef[];
}

export interface IncomingCarryover {
  fromReferenceMonth: string;
  part: number;
  parts: number;
  amount: number;
}

export interface InvoiceSummary {
  /** Null for an invoice not stored yet. */
  id: string | null;
  referenceMonth: string;
  closingDate: string;
  dueDate: string;
  status: InvoiceStatus;
  total: number;
  paymentDate: string | null;
  paidAmount: number | null;
  paymentAccountName: string | null;
  carriedOut: number;
  carriedToMonth: string | null;
  carriedOutParts: number;
  prepaid: number;
  credits: number;
  pendingPayment: { accountName: string | null; date: string } | null;
  carryoversIn: IncomingCarryover[];
  /** For an unpaid invoice, the surplus of the earlier unpaid invoices that it takes when they close. */
  creditAhead: number;
  installments: InstallmentView[];
}

export interface CardDetail {
  card: CardSummary;
  invoices: InvoiceSummary[];
}

export interface CardInput {
  name: string;
  institution: string | null;
  brand: string | null;
  creditLimit: number;
  closingDay: number;
  dueDay: number;
  ownerUserId: string | null;
  paymentAccountId: string;
  autoDebit: boolean;
  businessDays: boolean;
  minimumPercentBp: number;
}

export interface PreviewInput {
  creditCardId: string;
  amount: number;
  date: string;
  installments: number;
}

export interface PurchasePreview {
  installments: {
    number: number;
    totalInstallments: number;
    amount: number;
    referenceMonth: string;
    closingDate: string;
    dueDate: string;
  }[];
  availableBefore: number;
  availableAfter: number;
  overLimit: boolean;
}

export interface PurchaseInput {
  creditCardId: string;
  description: string;
  amount: number;
  date: string;
  /** Empty text when the purchase is split. */
  categoryId: string;
  responsibleUserId: string | null;
  installments: number;
  splits: SplitInput[];
  tags: string[];
}

export interface PurchaseChanges {
  description: string;
  /** Empty text when the purchase is split. */
  categoryId: string;
  responsibleUserId: string | null;
  splits: SplitInput[];
  tags: string[];
}

export interface CreatedPurchase {
  transactionId: string;
  overLimit: boolean;
  detail: CardDetail;
}

export interface PaymentInput {
  accountId: string | null;
  date: string;
  amount: number;
  interest: number | null;
  iof: number | null;
  chargesCategoryId: string | null;
  planInstallments: number | null;
}

export interface PrepaymentInput {
  invoiceId: string | null;
  accountId: string | null;
  date: string;
  amount: number;
}

export interface LateFeesInput {
  fine: number;
  interest: number;
  categoryId: string;
  date: string;
}

export interface RefundInput {
  amount: number;
  date: string;
  description: string | null;
}

export interface AnticipateInput {
  numbers: number[];
  discount: number | null;
}

export interface CardCredit {
  id: string;
  kind: 'refund' | 'carry' | 'prepayment';
  description: string;
  date: string;
  amount: number;
  creditAmount: number;
  invoiceReferenceMonth: string | null;
  transactionId: string | null;
  anticipation: boolean;
}

export const cardCommands = {
  list: () => call<CardList>('list_cards'),
  get: (id: string) => call<CardDetail>('get_card', { id }),
  create: (input: CardInput) => call<CardList>('create_card', { input }),
  update: (id: string, input: CardInput) => call<CardList>('update_card', { id, input }),
  archive: (id: string) => call<CardList>('archive_card', { id }),
  reactivate: (id: string) => call<CardList>('reactivate_card', { id }),
  remove: (id: string) => call<CardList>('delete_card', { id }),
  preview: (input: PreviewInput) => call<PurchasePreview>('preview_card_purchase', { input }),
  purchase: (input: PurchaseInput) => call<CreatedPurchase>('create_card_purchase', { input }),
  updatePurchase: (id: string, changes: PurchaseChanges) => call<CardDetail>('update_card_purchase', { id, changes }),
  cancelPurchase: (id: string) => call<CardDetail>('cancel_card_purchase', { id }),
  refund: (id: string, input: RefundInput) => call<CardDetail>('refund_card_purchase', { id, input }),
  undoRefund: (creditId: string) => call<CardDetail>('undo_card_refund', { creditId }),
  anticipate: (id: string, input: AnticipateInput) => call<CardDetail>('anticipate_installments', { id, input }),
  undoAnticipation: (id: string) => call<CardDetail>('undo_anticipation', { id }),
  pay: (invoiceId: string, input: PaymentInput) => call<CardDetail>('pay_invoice', { invoiceId, input }),
  undoPayment: (invoiceId: string) => call<CardDetail>('undo_invoice_payment', { invoiceId }),
  chargeLateFees: (invoiceId: string, input: LateFeesInput) => call<CardDetail>('charge_late_fees', { invoiceId, input }),
  prepay: (cardId: string, input: PrepaymentInput) => call<CardDetail>('prepay_card_invoice', { cardId, input }),
  undoPrepayment: (creditId: string) => call<CardDetail>('undo_card_prepayment', { creditId }),
  credits: (cardId: string) => call<CardCredit[]>('list_card_credits', { cardId }),
};

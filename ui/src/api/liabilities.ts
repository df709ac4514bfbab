// The family's debts as the native side computes them, and the commands that change them. Every
// command that changes a debt answers the whole list for the local date sent as `today`.
import { today } from '../lib/dates';
import { call } from '../lib/transport';

export type LiabilityType = 'financing' | 'loan' | 'other';
export type AmortizationSystem = 'none' | 'price' | 'sac';
export type ExtraMode = 'term' | 'installment';

export interface ScheduleRow {
  number: number;
  dueDate: string | null;
  payment: number;
  interest: number;
  amortization: number;
  balanceAfter: number;
  paid: boolean;
}

export interface LiabilityView {
  id: string;
  name: string;
  type: string;
  active: boolean;
  originalAmount: number;
  currentBalance: number;
  totalInstallments: number | null;
  paidInstallments: number;
  /** The monthly rate in millionths (7974 is 0,7974 %). */
  interestRateMonthlyPpm: number | null;
  interestRateMonthlyBp: number | null;
  amortization: AmortizationSystem;
  firstDueDate: string | null;
  dueDay: number | null;
  responsibleUserId: string | null;
  nextInstallment: ScheduleRow | null;
  nextDueDate: string | null;
  progressInstallmentsBp: number | null;
  progressAmountBp: number | null;
}

export interface LiabilityList {
  liabilities: LiabilityView[];
  activeTotalBalance: number;
}

export interface LiabilityInput {
  name: string;
  type: LiabilityType;
  originalAmount: number;
  currentBalance: number;
  totalInstallments: number | null;
  paidInstallments: number;
  /** The rate as typed, trimmed; the native side reads it. */
  interestRateMonthly: string | null;
  dueDay: number | null;
  responsibleUserId: string | null;
  amortization: AmortizationSystem;
  firstDueDate: string | null;
}

export type PaymentInput =
  | { amount: number; date: string }
  | { amount: number; date: string; accountId: string; categoryId: string; paidAmount: number };

export interface PaymentRow {
  installment: number;
  date: string;
  amount: number;
  accountName: string | null;
  paidAmount: number | null;
  balanceAfter: number;
  recordedAt: string;
}

export interface ExtraRow {
  id: string;
  date: string;
  amount: number;
  mode: ExtraMode;
  interestSaved: number;
  cancelled: boolean;
}

export interface ScheduleView {
  rows: ScheduleRow[];
  futureInterest: number;
  futureTotal: number;
  endDate: string | null;
  /** Newest first. */
  extras: ExtraRow[];
}

export interface ExtraSimulation {
  interestSaved: number;
  installmentsBefore: number;
  installmentsAfter: number;
  endAfter: string | null;
  paymentBefore: number;
  paymentAfter: number;
}

export type ExtraInput =
  | { amount: number; date: string; mode: ExtraMode }
  | { amount: number; date: string; mode: ExtraMode; accountId: string; categoryId: string };

export const liabilityCommands = {
  list: () => call<LiabilityList>('list_liabilities', { today: today() }),
  create: (input: LiabilityInput) => call<LiabilityList>('create_liability', { input, today: today() }),
  update: (id: string, input: LiabilityInput) => call<LiabilityList>('update_liability', { id, input, today: today() }),
  registerPayment: (id: string, payment: PaymentInput) =>
    call<LiabilityList>('register_liability_payment', { id, payment, today: today() }),
  payments: (id: string) => call<PaymentRow[]>('list_liability_payments', { id }),
  settle: (id: string) => call<LiabilityList>('settle_liability', { id, today: today() }),
  archive: (id: string) => call<LiabilityList>('archive_liability', { id, today: today() }),
  reactivate: (id: string) => call<LiabilityList>('reactivate_liability', { id, today: today() }),
  remove: (id: string) => call<LiabilityList>('delete_liability', { id, today: today() }),
  schedule: (id: string) => call<ScheduleView>('liability_schedule', { id, today: today() }),
  simulateExtra: (id: string, amount: number, mode: ExtraMode) =>
    call<ExtraSimulation>('simulate_extra_amortization', { id, amount, mode, today: today() }),
  amortize: (id: string, input: ExtraInput) => call<LiabilityList>('amortize_liability', { id, input, today: today() }),
  undoExtra: (extraId: string) => call<LiabilityList>('undo_extra_amortization', { extraId, today: today() }),
};

/** A category as the debt forms need it. */
export interface CategoryChoice {
  id: string;
  name: string;
  kind: string;
  parentId: string | null;
  active: boolean;
}

/** The family's categories, for the expense category of a payment. */
export const listCategories = () => call<CategoryChoice[]>('list_categories');

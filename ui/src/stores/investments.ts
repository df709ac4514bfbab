// The family's investments: the last answered list and allocation, and the quote refresh. Every
// change keeps the list it answers; a failed action leaves the store as it was.
import { signal } from '@preact/signals';
import {
  type Allocation,
  type AllocationTarget,
  type DividendInput,
  type InvestmentInput,
  type InvestmentList,
  type MovementInput,
  investmentCommands,
} from '../api/investments';
import { onlineData } from '../api/online';
import { today } from '../lib/dates';
import { inOrder } from '../lib/inOrder';

/** The investments and their totals; null until loaded. */
export const overview = signal<InvestmentList | null>(null);
export const allocation = signal<Allocation | null>(null);
/** True while a quote refresh runs. */
export const quoting = signal(false);
/** The first error of the last quote refresh. */
export const quotesError = signal<string | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<InvestmentList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(investmentCommands.list());
export const create = (input: InvestmentInput) => keep(investmentCommands.create(input));
export const update = (id: string, input: InvestmentInput) => keep(investmentCommands.update(id, input));
export const updateValue = (id: string, currentValue: number) => keep(investmentCommands.updateValue(id, currentValue));
export const rebuildFromIndex = (id: string) => keep(investmentCommands.rebuildFromIndex(id));
export const archive = (id: string) => keep(investmentCommands.archive(id));
export const reactivate = (id: string) => keep(investmentCommands.reactivate(id));
export const remove = (id: string) => keep(investmentCommands.remove(id));
export const deposit = (id: string, input: MovementInput) => keep(investmentCommands.deposit(id, input));
export const redeem = (id: string, input: MovementInput) => keep(investmentCommands.redeem(id, input));
export const undoMovement = (id: string, movementId: string) => keep(investmentCommands.undoMovement(id, movementId));

/** Keeps the allocation that `answer` gives (by default, read now). */
export async function loadAllocation(answer: Promise<Allocation> = investmentCommands.allocation()): Promise<Allocation> {
  const value = await answer;
  allocation.value = value;
  return value;
}

export async function setAllocation(targets: AllocationTarget[]): Promise<Allocation> {
  const value = await investmentCommands.setAllocation(targets);
  allocation.value = value;
  return value;
}

export async function addDividend(investmentId: string, input: DividendInput): Promise<InvestmentList> {
  await investmentCommands.addDividend(investmentId, input);
  return load();
}

export async function undoDividend(dividendId: string): Promise<InvestmentList> {
  await investmentCommands.undoDividend(dividendId);
  return load();
}

/** Fetches the quotes, one refresh at a time; the first error is kept, the list reloaded. */
export async function refreshQuotes(): Promise<void> {
  if (quoting.peek()) return;
  quoting.value = true;
  try {
    const answer = await onlineData.refreshQuotes(today());
    quotesError.value = answer.errors?.[0] ?? null;
    await Promise.all([load(), loadAllocation()]);
  } finally {
    quoting.value = false;
  }
}

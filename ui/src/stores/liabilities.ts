// The family's debts: the last answered list, shared by the debts page and the due-date
// reminder. Every change keeps the list it answers; a failed action leaves the store as it was.
import { signal } from '@preact/signals';
import {
  type ExtraInput,
  type LiabilityInput,
  type LiabilityList,
  type PaymentInput,
  liabilityCommands,
} from '../api/liabilities';
import { inOrder } from '../lib/inOrder';

/** The debts and the active total; null until loaded. */
export const overview = signal<LiabilityList | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<LiabilityList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(liabilityCommands.list());
export const create = (input: LiabilityInput) => keep(liabilityCommands.create(input));
export const update = (id: string, input: LiabilityInput) => keep(liabilityCommands.update(id, input));
export const registerPayment = (id: string, payment: PaymentInput) =>
  keep(liabilityCommands.registerPayment(id, payment));
export const settle = (id: string) => keep(liabilityCommands.settle(id));
export const archive = (id: string) => keep(liabilityCommands.archive(id));
export const reactivate = (id: string) => keep(liabilityCommands.reactivate(id));
export const remove = (id: string) => keep(liabilityCommands.remove(id));
export const amortize = (id: string, input: ExtraInput) => keep(liabilityCommands.amortize(id, input));
export const undoExtra = (extraId: string) => keep(liabilityCommands.undoExtra(extraId));

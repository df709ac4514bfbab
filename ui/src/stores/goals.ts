// The family's goals: the last answered overview. Every change keeps the overview it answers; a
// failed action leaves the store as it was.
import { signal } from '@preact/signals';
import { type GoalInput, type GoalList, type GoalMovementInput, goalCommands } from '../api/goals';
import { inOrder } from '../lib/inOrder';

/** The goals and the active totals; null until loaded. */
export const overview = signal<GoalList | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<GoalList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(goalCommands.list());
export const create = (input: GoalInput) => keep(goalCommands.create(input));
export const update = (id: string, input: GoalInput) => keep(goalCommands.update(id, input));
export const deposit = (id: string, input: GoalMovementInput) => keep(goalCommands.deposit(id, input));
export const withdraw = (id: string, input: GoalMovementInput) => keep(goalCommands.withdraw(id, input));
export const archive = (id: string) => keep(goalCommands.archive(id));
export const reactivate = (id: string) => keep(goalCommands.reactivate(id));
export const remove = (id: string) => keep(goalCommands.remove(id));

// The family's recurring rules: the last answered list and what the last generation run did (with
// what the edit before it cancelled). Creating, updating and resuming keep the answered list and
// then run the generation, so that the rule's due dates become entries at once; pausing, ending
// and deleting only keep the list.
import { signal } from '@preact/signals';
import {
  type RecurringInput,
  type RecurringList,
  type RecurringSyncResult,
  recurringCommands,
} from '../api/recurring';
import { today } from '../lib/dates';
import { inOrder } from '../lib/inOrder';

/** The rules and the estimated monthly totals; null until loaded. */
export const overview = signal<RecurringList | null>(null);
/** The answer of the last `sync_recurring`; null until one ran. */
export const lastSync = signal<RecurringSyncResult | null>(null);
/** The pending entries that the edit before the last generation run cancelled. */
export const lastCancelled = signal(0);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<RecurringList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(recurringCommands.list());

/** Generates the due occurrences up to today, keeps the run and fetches the list again. */
export async function sync(): Promise<RecurringList> {
  lastSync.value = await recurringCommands.sync(today());
  lastCancelled.value = 0;
  return load();
}

async function keepThenSync(answer: Promise<RecurringList>): Promise<RecurringList> {
  await keep(answer);
  return sync();
}

export const create = (input: RecurringInput) => keepThenSync(recurringCommands.create(input));
/** Edits a rule, runs the generation and keeps how many pending entries the edit cancelled. */
export async function update(id: string, input: RecurringInput): Promise<RecurringList> {
  const answer = recurringCommands.update(id, input);
  const list = await keepThenSync(answer);
  lastCancelled.value = (await answer).cancelledByEdit;
  return list;
}
export const resume = (id: string) => keepThenSync(recurringCommands.resume(id));
export const pause = (id: string) => keep(recurringCommands.pause(id));
export const end = (id: string) => keep(recurringCommands.end(id));
export const remove = (id: string) => keep(recurringCommands.remove(id));

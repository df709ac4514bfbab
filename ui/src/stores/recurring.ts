// The family's recurring rules: the last answered list and what the last generation run did.
// Creating, updating and resuming keep the answered list and then run the generation, so that the
// rule's due dates become entries at once; pausing, ending and deleting only keep the list.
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

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<RecurringList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(recurringCommands.list());

/** Generates the due occurrences up to today, keeps the run and fetches the list again. */
export async function sync(): Promise<RecurringList> {
  lastSync.value = await recurringCommands.sync(today());
  return load();
}

async function keepThenSync(answer: Promise<RecurringList>): Promise<RecurringList> {
  await keep(answer);
  return sync();
}

export const create = (input: RecurringInput) => keepThenSync(recurringCommands.create(input));
export const update = (id: string, input: RecurringInput) => keepThenSync(recurringCommands.update(id, input));
export const resume = (id: string) => keepThenSync(recurringCommands.resume(id));
export const pause = (id: string) => keep(recurringCommands.pause(id));
export const end = (id: string) => keep(recurringCommands.end(id));
export const remove = (id: string) => keep(recurringCommands.remove(id));

// The family's accounts: the last answered overview, shared by every page that lists accounts
// (the accounts page, the entries, the cards and the import). Every change keeps the overview
// it answers; a failed action leaves the store as it was.
import { signal } from '@preact/signals';
import { type AccountInput, type AccountList, accountCommands } from '../api/accounts';
import { inOrder } from '../lib/inOrder';

/** The accounts and the active total; null until loaded. */
export const overview = signal<AccountList | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<AccountList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(accountCommands.list());
export const create = (input: AccountInput) => keep(accountCommands.create(input));
export const update = (id: string, input: AccountInput) => keep(accountCommands.update(id, input));
export const archive = (id: string) => keep(accountCommands.archive(id));
export const reactivate = (id: string) => keep(accountCommands.reactivate(id));
export const remove = (id: string) => keep(accountCommands.remove(id));

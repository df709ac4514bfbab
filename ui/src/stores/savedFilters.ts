// The saved filters of the entry list: the last list answered, null before the first load. The
// entries page reads them as it opens, beside its other reads; every action keeps the answered
// list.
import { signal } from '@preact/signals';
import { type SavedFilter, type SavedFilterInput, savedFilterCommands } from '../api/savedFilters';
import { inOrder } from '../lib/inOrder';

export const savedFilters = signal<SavedFilter[] | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<SavedFilter[]>) => inSendingOrder(answer, (value) => (savedFilters.value = value));

export const loadSavedFilters = () => keep(savedFilterCommands.list());
export const createSavedFilter = (input: SavedFilterInput) => keep(savedFilterCommands.create(input));
export const removeSavedFilter = (id: string) => keep(savedFilterCommands.remove(id));

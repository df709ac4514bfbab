// The family's tags with how many entries carry each: the last list answered, null before the
// first load. Every action keeps the answered list.
import { signal } from '@preact/signals';
import { type Tag, tagCommands } from '../api/tags';
import { inOrder } from '../lib/inOrder';

export const tags = signal<Tag[] | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<Tag[]>) => inSendingOrder(answer, (value) => (tags.value = value));

export const loadTags = () => keep(tagCommands.list());
export const createTag = (name: string) => keep(tagCommands.create(name));
export const renameTag = (id: string, name: string) => keep(tagCommands.rename(id, name));
export const deleteTag = (id: string) => keep(tagCommands.remove(id));

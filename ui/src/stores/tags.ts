// The family's tags with how many entries carry each: the last list answered, null before the
// first load. Every action keeps the answered list.
import { signal } from '@preact/signals';
import { type Tag, tagCommands } from '../api/tags';

export const tags = signal<Tag[] | null>(null);

async function keep(answer: Promise<Tag[]>): Promise<Tag[]> {
  const list = await answer;
  tags.value = list;
  return list;
}

export const loadTags = () => keep(tagCommands.list());
export const createTag = (name: string) => keep(tagCommands.create(name));
export const renameTag = (id: string, name: string) => keep(tagCommands.rename(id, name));
export const deleteTag = (id: string) => keep(tagCommands.remove(id));

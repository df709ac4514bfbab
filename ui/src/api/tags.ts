// Commands of the tags.
import { call } from '../lib/transport';

export interface Tag {
  id: string;
  name: string;
  usage: number;
}

export const tagCommands = {
  list: () => call<Tag[]>('list_tags'),
  create: (name: string) => call<Tag[]>('create_tag', { name }),
  rename: (id: string, name: string) => call<Tag[]>('rename_tag', { id, name }),
  remove: (id: string) => call<Tag[]>('delete_tag', { id }),
};

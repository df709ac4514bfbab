// Receipt files kept with an entry. Each command answers the entry's whole list.
import { call } from '../lib/transport';

export interface Attachment {
  id: string;
  transactionId: string;
  fileName: string;
  mime: string | null;
  /** Bytes. */
  size: number;
  createdAt: string;
}

export const attachmentCommands = {
  list: (transactionId: string) => call<Attachment[]>('list_attachments', { transactionId }),
  add: (transactionId: string, path: string) => call<Attachment[]>('add_attachment', { transactionId, path }),
  remove: (id: string) => call<Attachment[]>('delete_attachment', { id }),
};

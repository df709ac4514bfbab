// Changing one field of many entries at once, and undoing the latest such change.
import { call } from '../lib/transport';

/** Exactly one key: the field changed and its new value (null clears a project or responsible). */
export type BulkChanges =
  | { categoryId: string }
  | { addTags: string[] }
  | { removeTags: string[] }
  | { projectId: string | null }
  | { responsibleUserId: string | null }
  | { status: 'confirmed' | 'pending' }
  | { accountId: string };

export interface BulkSkip {
  id: string;
  description: string;
  reason: string;
}

export interface BulkResult {
  updated: number;
  skipped: BulkSkip[];
  /** Null when nothing changed. */
  batchId: string | null;
}

export const bulkCommands = {
  update: (ids: string[], changes: BulkChanges) => call<BulkResult>('bulk_update_transactions', { ids, changes }),
  undo: (batchId: string) => call<unknown>('undo_bulk_update', { batchId }),
};

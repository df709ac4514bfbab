// Commands of the settings pages: copies and encrypted backups, the attachment usage, the
// change history and the online features.
import { call } from '../lib/transport';
import type { OnlineFeature, OnlineRefresh, OnlineStatus } from './types';

export type HistoryAction = 'insert' | 'update' | 'delete' | 'archive' | 'restore' | 'cancel';

export interface HistoryChange {
  field: string;
  label: string;
  old: string | null;
  new: string | null;
}

export interface HistoryEntry {
  id: number;
  at: string;
  userId: string | null;
  userName: string | null;
  entity: string;
  entityLabel: string;
  entityId: string;
  recordName: string | null;
  action: HistoryAction;
  summary: string;
  changes: HistoryChange[];
}

export interface HistoryFilter {
  userId?: string;
  entity?: string;
  from?: string;
  to?: string;
}

export interface HistoryPage {
  entries: HistoryEntry[];
  nextBefore: number | null;
}

export interface CardSyncAnswer {
  autoPaid: {
    cardId: string;
    cardName: string;
    referenceMonth: string;
    amount: number;
    date: string;
    accountName: string | null;
  }[];
  overdue: {
    cardId: string;
    cardName: string;
    invoiceId: string;
    referenceMonth: string;
    dueDate: string;
    total: number;
  }[];
}

export const settingsCommands = {
  isEncryptedBackup: (path: string) => call<boolean>('is_encrypted_backup', { path }),
  attachmentsUsage: () => call<[number, number]>('attachments_usage'),
  listHistory: (filter: HistoryFilter & { before?: number; limit: number }) =>
    call<HistoryPage>('list_history', { filter }),
};

export const onlineCommands = {
  status: () => call<OnlineStatus[]>('online_status'),
  setFeature: (feature: OnlineFeature, enabled: boolean) =>
    call<OnlineStatus[]>('set_online_feature', { feature, enabled }),
  refresh: (today: string, force: boolean) => call<OnlineRefresh>('refresh_online', { today, force }),
  syncCards: (today: string) => call<CardSyncAnswer>('sync_cards', { today }),
};

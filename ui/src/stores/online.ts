// The card synchronisation and the online data: the last answers, kept for the notices and the
// settings page.
import { signal } from '@preact/signals';
import { type CardSyncAnswer, onlineCommands } from '../api/settings';
import type { OnlineRefresh } from '../api/types';
import { today } from '../lib/dates';

export interface CardSyncState {
  overdue: CardSyncAnswer['overdue'];
  /** Every invoice paid by automatic debit since the interface started. */
  autoPaid: CardSyncAnswer['autoPaid'];
}

export const cardSync = signal<CardSyncState | null>(null);
/**
 * False from each unlocking until its card synchronisation has ended, whatever its outcome: the
 * dashboard reads balances and invoices after it, so that what an automatic debit paid on opening
 * is shown paid (and its reads do not queue in front of the synchronisation).
 */
export const cardsSettled = signal(false);
export const online = signal<OnlineRefresh | null>(null);
export const refreshing = signal(false);

export async function syncCards(): Promise<CardSyncAnswer> {
  const answer = await onlineCommands.syncCards(today());
  cardSync.value = {
    overdue: answer.overdue,
    autoPaid: [...(cardSync.peek()?.autoPaid ?? []), ...answer.autoPaid],
  };
  return answer;
}

export async function refreshOnline(force: boolean): Promise<OnlineRefresh> {
  refreshing.value = true;
  try {
    const answer = await onlineCommands.refresh(today(), force);
    online.value = answer;
    await syncCards();
    return answer;
  } finally {
    refreshing.value = false;
  }
}

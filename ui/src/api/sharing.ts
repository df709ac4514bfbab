// Expenses divided among the family's members: each entry's shares, and the overview of who paid,
// who owes whom and the settlements between members.
import { call } from '../lib/transport';

export interface Share {
  userId: string;
  /** Centavos. */
  amount: number;
}

export interface MemberBalance {
  userId: string;
  name: string;
  paid: number;
  share: number;
  /** Positive when the member is owed. */
  balance: number;
}

export interface Debt {
  fromUserId: string;
  fromName: string;
  toUserId: string;
  toName: string;
  amount: number;
}

export interface Settlement {
  id: string;
  fromUserId: string;
  fromName: string;
  toUserId: string;
  toName: string;
  amount: number;
  date: string;
  notes: string | null;
}

export interface SharingOverview {
  members: MemberBalance[];
  debts: Debt[];
  /** Newest first. */
  settlements: Settlement[];
  sharedCount: number;
}

export interface SettlementInput {
  fromUserId: string;
  toUserId: string;
  amount: number;
  date: string;
}

export const sharingCommands = {
  shares: (transactionId: string) => call<Share[]>('get_shares', { transactionId }),
  setShares: (transactionId: string, shares: Share[]) => call<Share[]>('set_shares', { transactionId, shares }),
  overview: () => call<SharingOverview>('sharing_overview'),
  addSettlement: (input: SettlementInput) => call<SharingOverview>('add_settlement', { input }),
  undoSettlement: (id: string) => call<SharingOverview>('undo_settlement', { id }),
};

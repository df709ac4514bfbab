// The family's accounts as the native side writes them, and the commands that change them.
import { call } from '../lib/transport';

export type AccountType = 'checking' | 'digital' | 'savings' | 'cash' | 'wallet' | 'investment' | 'benefit' | 'other';
export type BenefitKind = 'meal' | 'food' | 'flex' | 'fuel' | 'other';

export interface AccountView {
  id: string;
  name: string;
  institution: string | null;
  type: AccountType;
  ownerUserId: string | null;
  /** Centavos; may be negative. */
  initialBalance: number;
  initialBalanceDate: string;
  /** Centavos: the opening balance plus the confirmed movements since its date. */
  currentBalance: number;
  active: boolean;
  benefitKind: BenefitKind | null;
  benefitProvider: string | null;
}

/** The answer of every account command: active accounts first. */
export interface AccountList {
  accounts: AccountView[];
  /** Sum of the current balances of the active accounts. */
  activeTotal: number;
}

export interface AccountInput {
  name: string;
  institution: string | null;
  type: AccountType;
  ownerUserId: string | null;
  initialBalance: number;
  initialBalanceDate: string;
  benefitKind: BenefitKind | null;
  benefitProvider: string | null;
}

export const accountCommands = {
  list: () => call<AccountList>('list_accounts'),
  create: (input: AccountInput) => call<AccountList>('create_account', { input }),
  update: (id: string, input: AccountInput) => call<AccountList>('update_account', { id, input }),
  archive: (id: string) => call<AccountList>('archive_account', { id }),
  reactivate: (id: string) => call<AccountList>('reactivate_account', { id }),
  remove: (id: string) => call<AccountList>('delete_account', { id }),
};

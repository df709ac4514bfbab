// The native answers that the interface reads, as the native side writes them.

export interface StartupError {
  code: string;
  message: string;
}

export interface SystemStatus {
  appVersion: string;
  devMode: boolean;
  dataDir: string;
  defaultDataDir: string;
  customLocation: boolean;
  missingLocation: string | null;
  machine: string;
  dbPath: string;
  schemaVersion: number;
  latestSchemaVersion: number;
  appliedMigrations: number[];
  preMigrationBackup: string | null;
  error: StartupError | null;
}

export type MemberRole = 'owner' | 'member';
export type UsageMode = 'personal' | 'family';
export type Theme = 'system' | 'light' | 'dark';

export interface FamilyMember {
  userId: string;
  name: string;
  role: MemberRole;
}

export interface Family {
  id: string;
  name: string;
  currency: string;
  members: FamilyMember[];
}

export interface Preferences {
  usageMode: UsageMode | null;
  theme: Theme;
  autoBackup: boolean;
  autoBackupKeep: number;
  pinEnabled: boolean;
  backupCopyDir: string | null;
  reminders: boolean;
  reminderDays: number;
}

export interface SessionUser {
  userId: string;
  name: string;
  role: MemberRole;
  mustChangePassword: boolean;
  hasPassword: boolean;
}

export interface MemberLogin {
  userId: string;
  name: string;
  role: MemberRole;
  hasPassword: boolean;
  lastLoginAt: string | null;
}

export interface AuthStatus {
  loginRequired: boolean;
  current: SessionUser | null;
  members: MemberLogin[];
}

export type BackupKind = 'manual' | 'automatic' | 'preMigration' | 'preRestore';

export interface BackupEntry {
  path: string;
  fileName: string;
  kind: BackupKind;
  sizeBytes: number;
  modifiedAt: string;
}

export interface RestoreResult {
  preRestoreBackup: string;
  restoredVersion: number;
  appliedMigrations: number[];
}

export type DataLocationMode = 'copy' | 'use_existing';

export type OnlineFeature = 'rates' | 'holidays' | 'quotes';

export interface OnlineStatus {
  feature: OnlineFeature;
  enabled: boolean;
  lastFetch: string | null;
  lastError: string | null;
}

export interface OnlineChange {
  kind: 'goal' | 'investment';
  id: string;
  name: string;
  before: number;
  after: number;
}

/** The answer of an online refresh. */
export interface OnlineRefresh {
  statuses: OnlineStatus[];
  changes: OnlineChange[];
  errors: string[];
}

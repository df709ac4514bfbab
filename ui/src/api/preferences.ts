import { call } from '../lib/transport';
import type { Preferences, Theme, UsageMode } from './types';

export const preferenceCommands = {
  get: () => call<Preferences>('get_preferences'),
  setTheme: (theme: Theme) => call<Preferences>('set_theme', { theme }),
  setAutoBackup: (enabled: boolean, keep: number) => call<Preferences>('set_auto_backup', { enabled, keep }),
  setBackupCopyDir: (dir: string | null) => call<Preferences>('set_backup_copy_dir', { dir }),
  setReminders: (enabled: boolean, days: number) => call<Preferences>('set_reminders', { enabled, days }),
  setUsageMode: (mode: UsageMode) => call<Preferences>('set_usage_mode', { mode }),
};

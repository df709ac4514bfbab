// The preferences; every answer replaces every field, applies the theme and marks the root.
import { computed, signal } from '@preact/signals';
import { preferenceCommands } from '../api/preferences';
import type { Preferences, Theme, UsageMode } from '../api/types';
import { applyTheme, markUsageMode } from '../lib/theme';

export const DEFAULT_PREFERENCES: Preferences = {
  usageMode: null,
  theme: 'system',
  autoBackup: true,
  autoBackupKeep: 10,
  pinEnabled: false,
  backupCopyDir: null,
  reminders: true,
  reminderDays: 3,
};

export const preferences = signal<Preferences>(DEFAULT_PREFERENCES);

/** Family use: any usage mode but `personal` (none chosen counts as family use). */
export const familyUse = computed(() => preferences.value.usageMode !== 'personal');

function keep(answer: Preferences): Preferences {
  preferences.value = { ...DEFAULT_PREFERENCES, ...answer };
  applyTheme(preferences.value.theme);
  markUsageMode(preferences.value.usageMode);
  return preferences.value;
}

export async function loadPreferences(): Promise<Preferences> {
  return keep(await preferenceCommands.get());
}

export const setTheme = async (theme: Theme) => keep(await preferenceCommands.setTheme(theme));
export const setAutoBackup = async (enabled: boolean, keepCount: number) =>
  keep(await preferenceCommands.setAutoBackup(enabled, keepCount));
export const setBackupCopyDir = async (dir: string | null) => keep(await preferenceCommands.setBackupCopyDir(dir));
export const setReminders = async (enabled: boolean, days: number) =>
  keep(await preferenceCommands.setReminders(enabled, days));
export const setUsageMode = async (mode: UsageMode) => keep(await preferenceCommands.setUsageMode(mode));

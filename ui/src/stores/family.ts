// The family of the database and its members; null before it is loaded or created.
import { signal } from '@preact/signals';
import { familyCommands } from '../api/family';
import type { Family, UsageMode } from '../api/types';
import { loadPreferences } from './preferences';

export const family = signal<Family | null>(null);

export async function loadFamily(): Promise<Family | null> {
  const answer = await familyCommands.get();
  family.value = answer;
  return answer;
}

/** Creates the family with its owner, then reloads the preferences (the usage mode). */
export async function setupFamily(familyName: string, ownerName: string, usageMode: UsageMode | null): Promise<Family> {
  const answer = await familyCommands.setup(familyName, ownerName, usageMode);
  try {
    // The preferences come first so that no screen is chosen from the old usage mode.
    await loadPreferences();
  } finally {
    family.value = answer;
  }
  return answer;
}

async function keep(answer: Promise<Family>): Promise<Family> {
  const value = await answer;
  family.value = value;
  return value;
}

export const renameFamily = (name: string) => keep(familyCommands.rename(name));
export const addMember = (name: string) => keep(familyCommands.addMember(name));
export const renameMember = (userId: string, name: string) => keep(familyCommands.renameMember(userId, name));
export const removeMember = (userId: string) => keep(familyCommands.removeMember(userId));

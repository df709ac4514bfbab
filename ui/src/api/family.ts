import { call } from '../lib/transport';
import type { Family, UsageMode } from './types';

export const familyCommands = {
  get: () => call<Family | null>('get_family'),
  setup: (familyName: string, ownerName: string, usageMode: UsageMode | null) =>
    call<Family>('setup_family', { familyName, ownerName, usageMode }),
  rename: (name: string) => call<Family>('rename_family', { name }),
  addMember: (name: string) => call<Family>('add_family_member', { name }),
  renameMember: (userId: string, name: string) => call<Family>('rename_family_member', { userId, name }),
  removeMember: (userId: string) => call<Family>('remove_family_member', { userId }),
};

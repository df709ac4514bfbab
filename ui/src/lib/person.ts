// Whose name the header's person chip shows.
import type { AuthStatus, Family, UsageMode } from '../api/types';

export interface PersonChip {
  /** The displayed name, or null when there is none. */
  name: string | null;
  /** The chip's title. */
  title: string;
}

/**
 * The current user's name when the app is in family use and a login is required; otherwise the
 * family's name in family use, the owner's name in personal use (the family's name when there is
 * no owner), or nothing.
 */
export function personChip(usageMode: UsageMode | null, session: AuthStatus | null, family: Family | null): PersonChip {
  const personal = usageMode === 'personal';
  const owner = family?.members.find((m) => m.role === 'owner') ?? null;
  const familyName = family?.name || null;
  const user = !personal && session?.loginRequired ? session.current?.name || null : null;
  if (user) {
    const around = familyName ?? owner?.name ?? null;
    return { name: user, title: around ? `${user} · ${around}` : user };
  }
  const name = personal ? owner?.name || familyName : familyName;
  return { name: name || null, title: 'Família e configurações' };
}

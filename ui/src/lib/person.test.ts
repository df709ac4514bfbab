import { describe, expect, it } from 'vitest';
import type { AuthStatus, Family } from '../api/types';
import { personChip } from './person';

const family: Family = {
  id: 'f',
  name: 'Família Souza',
  currency: 'BRL',
  members: [
    { userId: 'a', name: 'Ana Souza', role: 'owner' },
    { userId: 'b', name: 'Bruno', role: 'member' },
  ],
};

function session(loginRequired: boolean, current: string | null): AuthStatus {
  return {
    loginRequired,
    current: current
      ? { userId: 'b', name: current, role: 'member', mustChangePassword: false, hasPassword: true }
      : null,
    members: [],
  };
}

describe('person chip', () => {
  it.each([
    ['family use with a login: the signed-in user', 'family', session(true, 'Bruno'), family, 'Bruno', 'Bruno · Família Souza'],
    ['usage not chosen counts as family use', null, session(true, 'Bruno'), family, 'Bruno', 'Bruno · Família Souza'],
    ['family use without a login: the family', 'family', session(false, null), family, 'Família Souza', 'Família e configurações'],
    ['personal use: the owner', 'personal', session(true, 'Bruno'), family, 'Ana Souza', 'Família e configurações'],
    ['personal use without an owner: the family', 'personal', session(false, null), { ...family, members: [] }, 'Família Souza', 'Família e configurações'],
    ['nothing known', 'family', null, null, null, 'Família e configurações'],
  ] as const)('%s', (_case, mode, status, fam, name, title) => {
    expect(personChip(mode, status, fam as Family | null)).toEqual({ name, title });
  });
});

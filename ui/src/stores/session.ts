// Who is signed in; every answer replaces the status and marks the root with the role.
import { computed, signal } from '@preact/signals';
import { sessionCommands } from '../api/session';
import type { AuthStatus } from '../api/types';
import { markRole } from '../lib/theme';
import { loadPreferences } from './preferences';

/** The session status; null until loaded. */
export const session = signal<AuthStatus | null>(null);

/** Owner: nobody is signed in, or the signed-in user is the owner. */
export const isOwner = computed(() => {
  const current = session.value?.current;
  return !current || current.role === 'owner';
});

function keep(answer: AuthStatus): AuthStatus {
  session.value = answer;
  markRole(answer.current?.role);
  return answer;
}

export async function loadSession(): Promise<AuthStatus> {
  return keep(await sessionCommands.status());
}

export const login = async (userId: string, password: string) => keep(await sessionCommands.login(userId, password));
export const logout = async () => keep(await sessionCommands.logout());
export const resetMemberPassword = async (userId: string, temporary: string) =>
  keep(await sessionCommands.resetMemberPassword(userId, temporary));

/** Sets the own password and reloads the preferences (whether a password is set). */
export async function setOwnPassword(current: string | null, newPassword: string): Promise<AuthStatus> {
  const answer = keep(await sessionCommands.setOwnPassword(current, newPassword));
  await loadPreferences();
  return answer;
}

export async function removeOwnPassword(current: string): Promise<AuthStatus> {
  const answer = keep(await sessionCommands.removeOwnPassword(current));
  await loadPreferences();
  return answer;
}

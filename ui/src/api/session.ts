import { call } from '../lib/transport';
import type { AuthStatus } from './types';

export const sessionCommands = {
  status: () => call<AuthStatus>('auth_status'),
  login: (userId: string, password: string) => call<AuthStatus>('login', { userId, password }),
  logout: () => call<AuthStatus>('logout'),
  setOwnPassword: (current: string | null, newPassword: string) =>
    call<AuthStatus>('set_own_password', { current, newPassword }),
  removeOwnPassword: (current: string) => call<AuthStatus>('remove_own_password', { current }),
  resetMemberPassword: (userId: string, temporary: string) =>
    call<AuthStatus>('reset_member_password', { userId, temporary }),
};

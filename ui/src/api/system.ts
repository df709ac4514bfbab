// System commands, answered by the shell itself.
import { call } from '../lib/transport';
import type { SystemStatus } from './types';

export const systemCommands = {
  status: () => call<SystemStatus>('get_system_status'),
  forceOpen: () => call<null>('force_open_database'),
  restart: () => call<null>('restart_app'),
};

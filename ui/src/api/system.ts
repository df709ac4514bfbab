// System commands, answered by the shell itself.
import { call } from '../lib/transport';
import type { BackupEntry, DataLocationMode, RestoreResult, SystemStatus } from './types';

export const systemCommands = {
  status: () => call<SystemStatus>('get_system_status'),
  forceOpen: () => call<null>('force_open_database'),
  restart: () => call<null>('restart_app'),
  listBackups: () => call<BackupEntry[]>('list_backups'),
  createBackupNow: () => call<BackupEntry[]>('create_backup_now'),
  restoreBackup: (path: string) => call<RestoreResult>('restore_backup', { path }),
  restoreEncryptedBackup: (path: string, password: string) =>
    call<RestoreResult>('restore_encrypted_backup', { path, password }),
  changeDataLocation: (path: string, mode: DataLocationMode) => call<null>('change_data_location', { path, mode }),
  resetDataLocation: () => call<null>('reset_data_location'),
};

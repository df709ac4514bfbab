// How the native start-up went: read once per start of the interface, and on retry.
import { signal } from '@preact/signals';
import { systemCommands } from '../api/system';
import type { SystemStatus } from '../api/types';
import { IpcError } from '../lib/transport';

export const systemStatus = signal<SystemStatus | undefined>(undefined);
export const systemLoadError = signal<IpcError | undefined>(undefined);
export const systemLoading = signal(true);

export async function loadSystemStatus(): Promise<void> {
  systemLoading.value = true;
  try {
    systemStatus.value = await systemCommands.status();
    systemLoadError.value = undefined;
  } catch (err) {
    systemStatus.value = undefined;
    systemLoadError.value =
      err instanceof IpcError ? err : new IpcError('UNKNOWN', err instanceof Error ? err.message : String(err));
  } finally {
    systemLoading.value = false;
  }
}

/** Leaves a marker so that the next start skips the lock check, and restarts the program. */
export function forceOpenDatabase(): Promise<null> {
  return systemCommands.forceOpen();
}

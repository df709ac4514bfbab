// The interface's own display state in the web view's local storage, under keys that begin
// with "valmora:". A storage that cannot be read or written is ignored.

export const STORAGE_KEYS = {
  menuCollapsed: 'valmora:menu-recolhido',
  privacy: 'valmora:privacidade',
  idleMinutes: 'valmora:bloqueio-minutos',
  reminderDay: 'valmora:lembrete-dia',
  overdueDay: 'valmora:atraso-dia',
  spendingAlerts: 'valmora:alerta-gastos',
  spendingNotified: 'valmora:alerta-gastos-avisados',
  settledDebtsOpen: 'valmora:dividas-quitadas-aberto',
} as const;

/** The stored text, or null when nothing is stored or the storage cannot be read. */
export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // a full or forbidden storage only loses the display state
  }
}

// Display texts of the settings pages: backup times and sizes, the attachment usage and the
// stamps of the change history and of the last sign-in.

function pad2(value: number): string {
  return String(value).padStart(2, '0');
}

/** "2025-03-10T14:05:09" → "10/03/2025 às 14:05", the digits as they are; anything else unchanged. */
export function backupTimeText(modifiedAt: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(modifiedAt);
  if (!match) return modifiedAt;
  const [, year, month, day, hour, minute] = match;
  return `${day}/${month}/${year} às ${hour}:${minute}`;
}

const UNITS = ['KB', 'MB', 'GB'];

/** 1023 → "1023 B", 1536 → "1,5 KB", 2097152 → "2 MB". */
export function backupSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const rounded = Math.round(value * 10) / 10;
  const text = Number.isInteger(rounded) ? String(rounded) : rounded.toFixed(1).replace('.', ',');
  return `${text} ${UNITS[unit]}`;
}

/** The attachment usage line: "nenhum", or "3 arquivos, 1,5 MB (dentro do banco e dos backups)". */
export function attachmentUsageText(usage: readonly [number, number] | undefined): string {
  if (!usage) return '—';
  const [count, bytes] = usage;
  if (count === 0) return 'nenhum';
  const megabytes = (bytes / 1048576).toFixed(1).replace('.', ',');
  return `${count} ${count === 1 ? 'arquivo' : 'arquivos'}, ${megabytes} MB (dentro do banco e dos backups)`;
}

/**
 * A stamp of the database (UTC, "2026-03-10T15:04:00.000Z") in local time as "10/03/2026 às 12:04";
 * a text that is not a valid stamp is shown unchanged.
 */
export function localStampText(stamp: string): string {
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(stamp)) return stamp;
  const withZone = /(Z|[+-]\d{2}:?\d{2})$/.test(stamp) ? stamp : `${stamp}Z`;
  const date = new Date(withZone);
  if (Number.isNaN(date.getTime())) return stamp;
  return (
    `${pad2(date.getDate())}/${pad2(date.getMonth() + 1)}/${date.getFullYear()}` +
    ` às ${pad2(date.getHours())}:${pad2(date.getMinutes())}`
  );
}

/** "valmora-backup-2025-03-10.db", or ".vmcrypt" for the encrypted copy. */
export function backupFileName(today: string, encrypted: boolean): string {
  return `valmora-backup-${today}${encrypted ? '.vmcrypt' : '.db'}`;
}

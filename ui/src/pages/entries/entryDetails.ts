// What the entry details panel computes: receipt sizes, stamps in local time, and an amount
// divided equally among the family's members.

/** Bytes as "{n} B", "{n} KB" (rounded) or "{n},{d} MB" with one decimal. */
export function fileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1).replace('.', ',')} MB`;
}

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

function readStamp(stamp: string): Date | undefined {
  const when = new Date(stamp);
  return Number.isNaN(when.getTime()) ? undefined : when;
}

/** A stamp in local time as "dd/mm/yyyy às HH:MM"; a stamp that cannot be read is shown as is. */
export function stampText(stamp: string): string {
  const when = readStamp(stamp);
  if (!when) return stamp;
  return `${pad(when.getDate())}/${pad(when.getMonth() + 1)}/${when.getFullYear()} às ${pad(when.getHours())}:${pad(when.getMinutes())}`;
}

/** Whether the entry was changed more than a minute after it was created (both stamps readable). */
export function changedLater(createdAt: string, updatedAt: string | null | undefined): boolean {
  const created = readStamp(createdAt);
  const updated = updatedAt ? readStamp(updatedAt) : undefined;
  return !!created && !!updated && updated.getTime() - created.getTime() > 60_000;
}

/** The amount divided among `count` members, rounded down; the first takes what is left over. */
export function equalShares(amount: number, count: number): number[] {
  if (count <= 0) return [];
  const each = Math.floor(amount / count);
  return Array.from({ length: count }, (_, i) => (i === 0 ? amount - each * (count - 1) : each));
}

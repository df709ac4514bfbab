// Business dates are YYYY-MM-DD text in the local calendar; months are YYYY-MM.

const MONTH_NAMES = [
  'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho',
  'julho', 'agosto', 'setembro', 'outubro', 'novembro', 'dezembro',
];

const DAY_MS = 86_400_000;

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0');
}

function isLeap(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeap(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** The local date as YYYY-MM-DD. */
export function today(now: Date = new Date()): string {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1, 2)}-${pad(now.getDate(), 2)}`;
}

/** YYYY-MM-DD shown as DD/MM/YYYY, without checking. */
export function formatDate(date: string): string {
  const [year, month, day] = date.split('-');
  return `${day}/${month}/${year}`;
}

/** The same date when it is a real YYYY-MM-DD date of 1900..2200, else undefined. */
export function parseDate(text: string): string | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return undefined;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (year < 1900 || year > 2200 || month < 1 || month > 12) return undefined;
  if (day < 1 || day > daysInMonth(year, month)) return undefined;
  return text;
}

function parts(date: string): [number, number, number] {
  const [y, m, d] = date.split('-').map(Number);
  return [y, m, d];
}

function fromUtc(ms: number): string {
  const d = new Date(ms);
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}`;
}

/** The date `days` days after `date` (negative goes back), counted from noon UTC. */
export function addDays(date: string, days: number): string {
  const [y, m, d] = parts(date);
  const noon = new Date(0);
  noon.setUTCFullYear(y, m - 1, d);
  noon.setUTCHours(12, 0, 0, 0);
  return fromUtc(noon.getTime() + days * DAY_MS);
}

/** The same day `months` months later, limited to the target month's last day. */
export function addMonths(date: string, months: number): string {
  const [y, m, d] = parts(date);
  const [year, month] = shiftMonth(y, m, months);
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(Math.min(d, daysInMonth(year, month)), 2)}`;
}

function shiftMonth(year: number, month: number, by: number): [number, number] {
  const total = year * 12 + (month - 1) + by;
  return [Math.floor(total / 12), (((total % 12) + 12) % 12) + 1];
}

/** The month of a date: its first seven characters. */
export function monthOf(date: string): string {
  return date.slice(0, 7);
}

/** The first and last day of a month YYYY-MM. */
export function monthRange(month: string): { from: string; to: string } {
  const [y, m] = month.split('-').map(Number);
  return { from: `${month}-01`, to: `${month}-${pad(daysInMonth(y, m), 2)}` };
}

/** A month plus `by` months, as YYYY-MM. */
export function addMonthsToMonth(month: string, by: number): string {
  const [y, m] = month.split('-').map(Number);
  const [year, mon] = shiftMonth(y, m, by);
  return `${pad(year, 4)}-${pad(mon, 2)}`;
}

/** "2025-03" → "Março de 2025". */
export function monthLabel(month: string): string {
  const [y, m] = month.split('-');
  const name = MONTH_NAMES[Number(m) - 1] ?? m;
  return `${name.charAt(0).toLocaleUpperCase('pt-BR')}${name.slice(1)} de ${y}`;
}

/** The reference month of an invoice: "2025-03" → "03/2025". */
export function referenceMonthLabel(month: string): string {
  const [y, m] = month.split('-');
  return `${m}/${y}`;
}

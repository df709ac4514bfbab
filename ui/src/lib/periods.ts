// Periods, month labels, the compact money label of chart axes and the colours of categories,
// shared by every page that shows money over time. Nothing here holds data or calls a command.
import { addMonthsToMonth, daysInMonth, monthOf, monthRange, parseDate } from './dates';
import { MINUS, formatMoney } from './format';

/** Both ends are business dates YYYY-MM-DD, both inclusive. */
export interface Period {
  from: string;
  to: string;
}

/** A month of a year; `month` is 1..12. */
export interface YearMonth {
  year: number;
  month: number;
}

export type PeriodPreset = 'this_month' | 'last_month' | 'last_3' | 'last_6' | 'last_12' | 'this_year' | 'custom';

/** The presets in the order they are offered. */
export const PERIOD_PRESETS: readonly { value: PeriodPreset; label: string }[] = [
  { value: 'this_month', label: 'Mês atual' },
  { value: 'last_month', label: 'Mês anterior' },
  { value: 'last_3', label: 'Últimos 3 meses' },
  { value: 'last_6', label: 'Últimos 6 meses' },
  { value: 'last_12', label: 'Últimos 12 meses' },
  { value: 'this_year', label: 'Ano atual' },
  { value: 'custom', label: 'Personalizado' },
];

/** How many months the month-by-month views can show, in the order they are offered. */
export const MONTH_WINDOWS = [6, 12, 24] as const;
export type MonthWindow = (typeof MONTH_WINDOWS)[number];

/** From the first day of `first` to the last day of `last` (both YYYY-MM). */
function months(first: string, last: string): Period {
  return { from: monthRange(first).from, to: monthRange(last).to };
}

/**
 * The period of a preset on the local date `today` (YYYY-MM-DD), or undefined for `custom`.
 * The presets cover whole months: last_6 on 2025-03-10 is 2024-10-01 to 2025-03-31.
 */
export function presetPeriod(preset: PeriodPreset, today: string): Period | undefined {
  const month = monthOf(today);
  switch (preset) {
    case 'this_month':
      return months(month, month);
    case 'last_month': {
      const before = addMonthsToMonth(month, -1);
      return months(before, before);
    }
    case 'last_3':
      return months(addMonthsToMonth(month, -2), month);
    case 'last_6':
      return months(addMonthsToMonth(month, -5), month);
    case 'last_12':
      return months(addMonthsToMonth(month, -11), month);
    case 'this_year':
      return { from: `${today.slice(0, 4)}-01-01`, to: `${today.slice(0, 4)}-12-31` };
    case 'custom':
      return undefined;
  }
}

export const MISSING_DATES = 'Informe as duas datas do período.';
export const REVERSED_DATES = 'A data inicial é depois da final.';

/** Two typed dates as a period, or the message that tells what is wrong with them. */
export function checkCustomPeriod(fromText: string, toText: string): { period: Period } | { error: string } {
  const from = parseDate(fromText.trim());
  const to = parseDate(toText.trim());
  if (!from || !to) return { error: MISSING_DATES };
  if (from > to) return { error: REVERSED_DATES };
  return { period: { from, to } };
}

const SHORT_MONTHS = ['jan', 'fev', 'mar', 'abr', 'mai', 'jun', 'jul', 'ago', 'set', 'out', 'nov', 'dez'];

/** "jan".."dez"; "?" for a month outside 1..12. */
export function shortMonthName(month: number): string {
  return SHORT_MONTHS[month - 1] ?? '?';
}

/** Column headings "Jan".."Dez"; "?" for a month outside 1..12. */
export function monthHeading(month: number): string {
  const name = SHORT_MONTHS[month - 1];
  return name ? name.charAt(0).toUpperCase() + name.slice(1) : '?';
}

/**
 * {2025, 3} or "2025-03" → "mar/25". Text of another form is returned unchanged; a month outside
 * 1..12 shows "?" in its place.
 */
export function shortMonthLabel(value: YearMonth | string): string {
  let ym: YearMonth;
  if (typeof value === 'string') {
    const match = /^(-?\d+)-(\d{2})$/.exec(value);
    if (!match) return value;
    ym = { year: Number(match[1]), month: Number(match[2]) };
  } else {
    ym = value;
  }
  const yy = String(((ym.year % 100) + 100) % 100).padStart(2, '0');
  return `${shortMonthName(ym.month)}/${yy}`;
}

/** {2025, 3} → "2025-03". */
export function yearMonthText({ year, month }: YearMonth): string {
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}`;
}

/** The year-month of a date, from its first seven characters. */
export function yearMonthOf(date: string): YearMonth {
  return { year: Number(date.slice(0, 4)), month: Number(date.slice(5, 7)) };
}

/** Whether a period runs from the first day of a month to the last day of a month. */
export function coversWholeMonths(period: Period): boolean {
  const end = yearMonthOf(period.to);
  return period.from.endsWith('-01') && Number(period.to.slice(8, 10)) === daysInMonth(end.year, end.month);
}

/** a ÷ b rounded half away from zero, for whole a ≥ 0 and b > 0. */
function divRound(a: number, b: number): number {
  return Math.floor((a + b / 2) / b);
}

/** "1234567" → "1.234.567". */
function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/**
 * The short money label of chart axes, from centavos: 123456 → "R$ 1,2 mil", 95049 → "R$ 950",
 * -250000 → "−R$ 2,5 mil", 99995000 → "R$ 1 mi". Every rounding is half away from zero.
 */
export function compactMoney(centavos: number): string {
  const sign = centavos < 0 && divRound(Math.abs(centavos), 100) > 0 ? MINUS : '';
  const reais = divRound(Math.abs(centavos), 100);
  let tenths: number;
  let suffix: string;
  if (reais >= 1_000_000 || divRound(reais, 100) >= 10_000) {
    tenths = divRound(reais, 100_000);
    suffix = ' mi';
  } else if (reais >= 1000) {
    tenths = divRound(reais, 100);
    suffix = ' mil';
  } else {
    return `${sign}R$ ${reais}`;
  }
  const whole = Math.floor(tenths / 10);
  const tenth = tenths % 10;
  return `${sign}R$ ${groupThousands(String(whole))}${tenth ? `,${tenth}` : ''}${suffix}`;
}

/**
 * The labels of a money axis' ticks: the compact labels when they are all different; otherwise
 * whole reais ("R$ 5.010"), and the full amount when even those repeat, so that no two ticks
 * read the same.
 */
export function axisMoneyLabels(ticks: readonly number[]): string[] {
  const distinct = (labels: string[]) => new Set(labels).size === labels.length;
  const compact = ticks.map(compactMoney);
  if (distinct(compact)) return compact;
  const whole = ticks.map((centavos) => {
    const reais = divRound(Math.abs(centavos), 100);
    return `${centavos < 0 && reais > 0 ? MINUS : ''}R$ ${groupThousands(String(reais))}`;
  });
  if (distinct(whole)) return whole;
  return ticks.map((centavos) => formatMoney(centavos));
}

/** The nine colours of categories, in the order categories without their own colour take them. */
export const CATEGORY_PALETTE = ['blue', 'orange', 'teal', 'violet', 'amber', 'pink', 'green', 'red', 'slate'] as const;
export type PaletteName = (typeof CATEGORY_PALETTE)[number];

function isPaletteName(name: string): name is PaletteName {
  return (CATEGORY_PALETTE as readonly string[]).includes(name);
}

/**
 * The palette colour of an entry of a category list: slate for the entries without category,
 * else the category's own colour when it has one, else the palette colour at its position.
 */
export function categoryPaletteName(own: string | null | undefined, position: number, hasCategory: boolean): PaletteName {
  if (!hasCategory) return 'slate';
  if (own && isPaletteName(own)) return own;
  const at = ((position % CATEGORY_PALETTE.length) + CATEGORY_PALETTE.length) % CATEGORY_PALETTE.length;
  return CATEGORY_PALETTE[at];
}

/** A palette colour as a CSS colour (a variable of the style sheet). */
export function paletteColor(name: PaletteName): string {
  return `var(--vm-cat-${name})`;
}

/** categoryPaletteName as a CSS colour, ready for a chart or a dot. */
export function categoryColor(own: string | null | undefined, position: number, hasCategory: boolean): string {
  return paletteColor(categoryPaletteName(own, position, hasCategory));
}

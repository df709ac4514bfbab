// Money and scaled numbers for display, and the reading of typed amounts. Amounts are whole
// centavos within the safe integer range; rates and shares are basis points; quantities are
// hundred-millionths of a unit.

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

export interface MoneyFormat {
  /** "R$ " in front; true by default. */
  symbol?: boolean;
}

/** The minus sign of amounts (U+2212), the same on every page. */
export const MINUS = '\u2212';

/** 123456 → "R$ 1.234,56"; -5 → "−R$ 0,05" (minus sign); with symbol false 123456 → "1.234,56". */
export function formatMoney(centavos: number, options: MoneyFormat = {}): string {
  const symbol = options.symbol ?? true;
  const whole = Math.round(centavos);
  const abs = Math.abs(whole);
  const reais = Math.floor(abs / 100);
  const cents = abs % 100;
  const sign = whole < 0 ? MINUS : '';
  return `${sign}${symbol ? 'R$ ' : ''}${groupThousands(String(reais))},${String(cents).padStart(2, '0')}`;
}

const AMOUNT = /^(?:(\d+)|(\d{1,3}(?:\.\d{3})+))(?:,(\d{1,2}))?$/;

/**
 * What the user typed, in centavos, or undefined when it is not an amount: "1.234,5" → 123450,
 * "R$1234" → 123400, "-R$ 10", "−R$ 10" and "R$ -10" → -1000; "1,234", "1.23" and "" → undefined.
 */
export function parseMoney(text: string): number | undefined {
  let s = text.trim().replace(/\s+/g, '').replaceAll(MINUS, '-');
  let negative = false;
  if (s.startsWith('-')) {
    negative = true;
    s = s.slice(1);
  }
  if (s.slice(0, 2).toUpperCase() === 'R$') s = s.slice(2);
  if (!negative && s.startsWith('-')) {
    negative = true;
    s = s.slice(1);
  }
  const match = AMOUNT.exec(s);
  if (!match) return undefined;
  const whole = (match[1] ?? match[2]).replace(/\./g, '');
  const decimals = (match[3] ?? '').padEnd(2, '0');
  const digits = (whole + decimals).replace(/^0+/, '') || '0';
  if (BigInt(digits) > BigInt(Number.MAX_SAFE_INTEGER)) return undefined;
  const value = Number(digits);
  return negative && value !== 0 ? -value : value;
}

/**
 * A whole number shown with `decimals` places, dropping trailing zeros down to `minDecimals`:
 * formatScaled(150000000, 8) → "1,5". Throws a RangeError for a value that is not a safe whole
 * number.
 */
export function formatScaled(value: number, decimals: number, minDecimals = 0): string {
  if (!Number.isSafeInteger(value)) throw new RangeError(`Valor inválido: ${value} (deve ser inteiro)`);
  const digits = String(Math.abs(value)).padStart(decimals + 1, '0');
  const whole = digits.slice(0, digits.length - decimals);
  let fraction = decimals > 0 ? digits.slice(digits.length - decimals) : '';
  while (fraction.length > minDecimals && fraction.endsWith('0')) fraction = fraction.slice(0, -1);
  return `${value < 0 ? '-' : ''}${groupThousands(whole)}${fraction ? `,${fraction}` : ''}`;
}

/** Hundred-millionths of a unit: 150000000 → "1,5". */
export function formatQuantity(e8: number): string {
  return formatScaled(e8, 8);
}

/** Basis points as a number with two decimals: 1200 → "12,00". */
export function formatBpNumber(bp: number): string {
  return formatScaled(bp, 2, 2);
}

export interface PercentFormat {
  /** A "+" in front of a positive value. */
  signed?: boolean;
}

/** Basis points as a percentage: 1234 → "12,34%"; nothing → "—". */
export function formatPercentBp(bp: number | null | undefined, options: PercentFormat = {}): string {
  if (bp === null || bp === undefined) return '—';
  return `${options.signed && bp > 0 ? '+' : ''}${formatBpNumber(bp)}%`;
}

/** Basis points as 0..100 for progress bars; nothing gives 0. */
export function progressPercent(bp: number | null | undefined): number {
  if (bp === null || bp === undefined) return 0;
  return Math.min(100, Math.max(0, bp / 100));
}

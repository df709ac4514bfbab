// The compound-interest calculator: the yearly rate typed or taken as a share of the CDI, and what
// an initial amount plus a monthly contribution grow into. Amounts are centavos, rates basis
// points. Nothing here calls a command.

/** The terms offered, in years. */
export const TERMS = [1, 2, 3, 5, 10, 15, 20, 25, 30, 40] as const;

/** The years of the milestone tiles. */
export const MILESTONES = [5, 10, 20, 30] as const;

export const RATE_MESSAGE = 'Informe a taxa com números, por exemplo 110 ou 10,5.';

/** Business days of the CDI in a year. */
const CDI_DAYS = 252;

const PERCENT = /^(\d+(\.\d*)?|\.\d+)$/;

/** x rounded to a whole number, halves away from zero. */
function roundHalfAway(x: number): number {
  return Math.sign(x) * Math.round(Math.abs(x));
}

/**
 * A typed percentage in basis points, with a comma as the decimal point: "110" → 11000,
 * "10,5" → 1050, "" → 0; text that is not a number → undefined.
 */
export function readPercentBp(text: string): number | undefined {
  const s = text.trim().replace(',', '.');
  if (s === '') return 0;
  if (!PERCENT.test(s)) return undefined;
  const value = Math.round(Number(s) * 100);
  return Number.isSafeInteger(value) ? value : undefined;
}

/**
 * The yearly rate of `percentBp` of a yearly CDI of `cdiBp`, both in basis points, compounded
 * over the CDI's business days: 11000 of 1065 → 1178.
 */
export function cdiShareBp(percentBp: number, cdiBp: number): number {
  const daily = Math.pow(1 + cdiBp / 10000, 1 / CDI_DAYS) - 1;
  return Math.round((Math.pow(1 + (percentBp / 10000) * daily, CDI_DAYS) - 1) * 10000);
}

export type RateMode = 'cdi' | 'year';

/**
 * The calculator's rate in basis points a year, or undefined when the text in use is not a
 * number. The CDI share applies only in `cdi` mode with a known CDI; otherwise the yearly text.
 */
export function calculatorRateBp(mode: RateMode, cdiBp: number | null, cdiText: string, yearText: string): number | undefined {
  if (mode === 'cdi' && cdiBp !== null) {
    const percent = readPercentBp(cdiText);
    return percent === undefined ? undefined : cdiShareBp(percent, cdiBp);
  }
  return readPercentBp(yearText);
}

/** Where the money stands at the end of a month: month 0 is the start. */
export interface GrowthPoint {
  month: number;
  total: number;
  invested: number;
}

/**
 * Month by month over `months` months, month 0 included: the total earns the monthly
 * equivalent of `rateBp` and the contribution enters at the end of each month. The running
 * total is kept unrounded; each point holds it rounded to whole centavos.
 */
export function growth(initial: number, monthly: number, months: number, rateBp: number): GrowthPoint[] {
  const i = Math.pow(1 + rateBp / 10000, 1 / 12) - 1;
  let total = initial;
  let invested = initial;
  const points: GrowthPoint[] = [{ month: 0, total: roundHalfAway(total), invested }];
  for (let m = 1; m <= months; m++) {
    total = total * (1 + i) + monthly;
    invested += monthly;
    points.push({ month: m, total: roundHalfAway(total), invested });
  }
  return points;
}

export interface GrowthResult {
  total: number;
  invested: number;
  interest: number;
}

/** The end of a growth: the last total, the last invested amount and the interest between them. */
export function growthResult(points: GrowthPoint[]): GrowthResult {
  const last = points[points.length - 1] ?? { total: 0, invested: 0 };
  return { total: last.total, invested: last.invested, interest: last.total - last.invested };
}

/** "1 ano", "{n} anos". */
export function yearsText(years: number): string {
  return years === 1 ? '1 ano' : `${years} anos`;
}

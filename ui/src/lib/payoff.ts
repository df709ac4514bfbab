// The payoff calculator of a debt without an amortization system: month by month with interest
// on the balance, comparing the current course with paying something now or more each month.
// Amounts are centavos and the monthly rate is basis points. Nothing here calls a command.
import { parseMoney } from './format';

/** The longest course followed, in months. */
export const MAX_MONTHS = 600;

export interface Course {
  /** Months until the balance is gone (0 when already paid), or null when it never ends. */
  months: number | null;
  /** Interest paid along the course, in centavos. */
  interest: number;
}

/** A month's interest on a balance, rounded half up. */
export function monthInterest(balance: number, rateBp: number): number {
  return Math.floor((balance * rateBp + 5000) / 10000);
}

/** The course of a balance paid with a fixed installment each month. */
export function course(balance: number, installment: number, rateBp: number): Course {
  let b = balance;
  let interest = 0;
  for (let month = 0; month < MAX_MONTHS; month++) {
    if (b <= 0) return { months: month, interest };
    const i = monthInterest(b, rateBp);
    if (installment <= i) return { months: null, interest };
    interest += i;
    b = b + i - Math.min(installment, b + i);
  }
  return { months: b <= 0 ? MAX_MONTHS : null, interest };
}

/** The fixed (Price) installment that pays a balance in n months, rounded up to the centavo. */
export function priceInstallment(balance: number, months: number, rateBp: number): number {
  if (months <= 0) return balance;
  if (rateBp === 0) return Math.ceil(balance / months);
  const r = rateBp / 10000;
  const exact = (balance * r) / (1 - Math.pow(1 + r, -months));
  // A result a hair above a whole centavo comes from the floating point, not from the sum.
  return Math.ceil(exact - 1e-9);
}

export interface PayoffInputs {
  balance: number;
  rateBp: number;
  installment: number;
  now: number;
  extra: number;
}

export interface PayoffTexts {
  balance: string;
  rate: string;
  installment: string;
  now: string;
  extra: string;
}

/** The typed fields read, or undefined when something is missing, unreadable or negative. */
export function readPayoff(texts: PayoffTexts): PayoffInputs | undefined {
  const optional = (text: string) => (text.trim() === '' ? 0 : parseMoney(text));
  const balance = parseMoney(texts.balance);
  const installment = parseMoney(texts.installment);
  const rateBp = optional(texts.rate);
  const now = optional(texts.now);
  const extra = optional(texts.extra);
  if (balance === undefined || balance <= 0 || installment === undefined || installment <= 0) return undefined;
  if (rateBp === undefined || now === undefined || extra === undefined) return undefined;
  if (rateBp < 0 || now < 0 || extra < 0) return undefined;
  return { balance, rateBp, installment, now, extra };
}

export interface Scenario {
  label: string;
  installment: number;
  course: Course;
  /** Interest saved against the current course, when above 0. */
  savings: number | null;
}

/** The scenarios shown: the current course always, the others only when they apply. */
export function scenarios(inputs: PayoffInputs): Scenario[] {
  const { balance, rateBp, installment, now, extra } = inputs;
  const current = course(balance, installment, rateBp);
  const out: { label: string; installment: number; course: Course }[] = [
    { label: 'Como está', installment, course: current },
  ];
  if (now > 0) {
    const left = Math.max(0, balance - now);
    out.push({ label: 'Antecipando, mesma parcela', installment, course: course(left, installment, rateBp) });
    const term = current.months ?? MAX_MONTHS;
    const sameTerm = priceInstallment(left, term, rateBp);
    out.push({
      label: 'Antecipando, mesmo prazo',
      installment: left === 0 ? 0 : sameTerm,
      course: left === 0 ? { months: 0, interest: 0 } : course(left, sameTerm, rateBp),
    });
  }
  if (extra > 0) {
    out.push({ label: 'Pagando a mais por mês', installment: installment + extra, course: course(balance, installment + extra, rateBp) });
  }
  return out.map((s, index) => {
    const saved = current.interest - s.course.interest;
    return { ...s, savings: index > 0 && saved > 0 ? saved : null };
  });
}

/** "1 ano e 3 meses", "2 anos", "5 meses"; 0 is "quitada" and a course that never ends "não termina". */
export function monthsText(months: number | null): string {
  if (months === null) return 'não termina';
  if (months === 0) return 'quitada';
  const years = Math.floor(months / 12);
  const rest = months % 12;
  const parts: string[] = [];
  if (years > 0) parts.push(years === 1 ? '1 ano' : `${years} anos`);
  if (rest > 0) parts.push(rest === 1 ? '1 mês' : `${rest} meses`);
  return parts.join(' e ');
}

import { describe, expect, it } from 'vitest';
import { course, monthInterest, monthsText, priceInstallment, readPayoff, scenarios } from './payoff';

const texts = (t: Partial<Record<'balance' | 'rate' | 'installment' | 'now' | 'extra', string>>) => ({
  balance: '',
  rate: '',
  installment: '',
  now: '',
  extra: '',
  ...t,
});

describe('payoff course', () => {
  it.each([
    // balance, installment, rate bp, months
    [100000, 10000, 0, 10],
    [0, 10000, 0, 0],
    [100000, 100000, 0, 1],
    [100000, 1000, 100, null], // equal to the first month's interest
    [100000, 999, 100, null],
    [100000, 1001, 100, null], // still owed after 600 months
  ])('course of %i with %i at %i bp', (balance, installment, rate, months) => {
    expect(course(balance, installment, rate).months).toBe(months);
  });

  it('adds the interest month by month, half up', () => {
    // 1.000,00 at 1 % with the Price installment: 10,00, then 6,70 (669,97), then 3,37 (336,64).
    const c = course(100000, 34003, 100);
    expect(c).toEqual({ months: 3, interest: 1000 + 670 + 337 });
    expect(monthInterest(33650, 100)).toBe(337);
    expect(monthInterest(33649, 100)).toBe(336);
  });

  it('counts a course that reaches 600 months as ending there only when paid', () => {
    expect(course(60000, 100, 0)).toEqual({ months: 600, interest: 0 });
    expect(course(60001, 100, 0).months).toBeNull();
  });
});

describe('price installment', () => {
  it.each([
    [100000, 3, 100, 34003],
    [100000, 3, 0, 33334],
    [100000, 0, 100, 100000],
    [120000, 12, 0, 10000],
  ])('%i over %i months at %i bp is %i', (balance, months, rate, expected) => {
    expect(priceInstallment(balance, months, rate)).toBe(expected);
  });
});

describe('payoff scenarios', () => {
  it('ends 1.000,00 at 0 % with 100,00 in 10 months; paying it all now settles it', () => {
    const rows = scenarios(readPayoff(texts({ balance: '1.000,00', installment: '100,00', now: '1.000,00' }))!);
    expect(rows.map((r) => [r.label, monthsText(r.course.months)])).toEqual([
      ['Como está', '10 meses'],
      ['Antecipando, mesma parcela', 'quitada'],
      ['Antecipando, mesmo prazo', 'quitada'],
    ]);
    expect(rows.every((r) => r.savings === null)).toBe(true);
  });

  it('saves interest by paying early or more each month, keeping the term when asked', () => {
    const rows = scenarios(
      readPayoff(texts({ balance: '10.000,00', rate: '2', installment: '1.000,00', now: '2.000,00', extra: '500,00' }))!,
    );
    expect(rows.map((r) => r.label)).toEqual([
      'Como está',
      'Antecipando, mesma parcela',
      'Antecipando, mesmo prazo',
      'Pagando a mais por mês',
    ]);
    const [current, sameInstallment, sameTerm, more] = rows;
    expect(current.savings).toBeNull();
    expect(sameInstallment.course.months!).toBeLessThan(current.course.months!);
    expect(sameTerm.course.months).toBe(current.course.months);
    expect(sameTerm.installment).toBeLessThan(1000 * 100);
    expect(more.installment).toBe(150000);
    for (const s of [sameInstallment, sameTerm, more]) expect(s.savings).toBe(current.course.interest - s.course.interest);
  });

  it('shows no savings when the current course never ends', () => {
    const rows = scenarios(readPayoff(texts({ balance: '1.000,00', rate: '1', installment: '10,00', now: '100,00' }))!);
    expect(monthsText(rows[0].course.months)).toBe('não termina');
    expect(rows.every((r) => r.savings === null)).toBe(true);
  });

  it.each([
    texts({ balance: '1.000,00', installment: '' }),
    texts({ balance: '', installment: '100,00' }),
    texts({ balance: '1.000,00', installment: '0' }),
    texts({ balance: '1.000,00', installment: '100,00', rate: 'abc' }),
    texts({ balance: '1.000,00', installment: '100,00', now: '-5' }),
    texts({ balance: '1.000,00', installment: '100,00', extra: '1,234' }),
  ])('refuses incomplete or unreadable fields %#', (t) => {
    expect(readPayoff(t)).toBeUndefined();
  });
});

describe('months text', () => {
  it.each([
    [15, '1 ano e 3 meses'],
    [24, '2 anos'],
    [5, '5 meses'],
    [1, '1 mês'],
    [12, '1 ano'],
    [25, '2 anos e 1 mês'],
    [0, 'quitada'],
    [null, 'não termina'],
  ])('%s reads %s', (months, text) => {
    expect(monthsText(months)).toBe(text);
  });
});

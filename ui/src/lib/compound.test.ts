import { describe, expect, it } from 'vitest';
import { calculatorRateBp, cdiShareBp, growth, growthResult, readPercentBp, yearsText } from './compound';

describe('readPercentBp', () => {
  it.each([
    ['110', 11000],
    ['10,5', 1050],
    ['10.5', 1050],
    [' 12,345 ', 1235],
    ['0', 0],
    ['', 0],
    ['   ', 0],
    [',5', 50],
    ['abc', undefined],
    ['10,5%', undefined],
    ['1,2,3', undefined],
    ['-5', undefined],
    ['1e3', undefined],
  ])('%j → %j', (text, bp) => {
    expect(readPercentBp(text)).toBe(bp);
  });
});

describe('calculator rate', () => {
  it.each([
    [11000, 1065, 1178],
    [10000, 1065, 1065],
    [0, 1065, 0],
    [10000, 0, 0],
  ])('%i of a CDI of %i → %i bp', (percent, cdi, rate) => {
    expect(cdiShareBp(percent, cdi)).toBe(rate);
  });

  it('uses the CDI share only in CDI mode with a known CDI', () => {
    expect(calculatorRateBp('cdi', 1065, '110', '10')).toBe(1178);
    expect(calculatorRateBp('cdi', null, '110', '10')).toBe(1000);
    expect(calculatorRateBp('year', 1065, '110', '10,5')).toBe(1050);
    expect(calculatorRateBp('cdi', 1065, 'abc', '10')).toBeUndefined();
    expect(calculatorRateBp('year', 1065, '110', 'abc')).toBeUndefined();
    expect(calculatorRateBp('year', null, 'abc', '')).toBe(0);
  });
});

describe('growth', () => {
  it('adds the contribution at the end of each month and rounds only the points', () => {
    const points = growth(100000, 30000, 120, 1000);
    expect(points).toHaveLength(121);
    expect(points[0]).toEqual({ month: 0, total: 100000, invested: 100000 });
    expect(growthResult(points)).toEqual({ total: 6255290, invested: 3700000, interest: 2555290 });
  });

  it.each([
    // amount, contribution, months, rate → total, invested
    [100000, 30000, 12, 0, 460000, 460000],
    [0, 0, 120, 1000, 0, 0],
    [100000, 0, 12, 1000, 110000, 100000],
    [0, 10000, 1, 1200, 10000, 10000],
  ])('%i + %i a month over %i months at %i bp', (initial, monthly, months, rate, total, invested) => {
    const result = growthResult(growth(initial, monthly, months, rate));
    expect(result).toEqual({ total, invested, interest: total - invested });
  });

  it('names the years', () => {
    expect([yearsText(1), yearsText(10)]).toEqual(['1 ano', '10 anos']);
  });
});

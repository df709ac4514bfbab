import { describe, expect, it } from 'vitest';
import {
  formatBpNumber,
  formatMoney,
  formatPercentBp,
  formatQuantity,
  formatScaled,
  parseMoney,
  progressPercent,
} from './format';

describe('formatMoney', () => {
  it.each([
    [123456, 'R$ 1.234,56'],
    [-123456, '−R$ 1.234,56'],
    [7, 'R$ 0,07'],
    [-5, '−R$ 0,05'],
    [0, 'R$ 0,00'],
    [100000000000, 'R$ 1.000.000.000,00'],
    [Number.MAX_SAFE_INTEGER, 'R$ 90.071.992.547.409,91'],
  ])('%d → %s', (centavos, text) => {
    expect(formatMoney(centavos)).toBe(text);
  });

  it('leaves the symbol out on request', () => {
    expect(formatMoney(123456, { symbol: false })).toBe('1.234,56');
    expect(formatMoney(-5, { symbol: false })).toBe('−0,05');
  });
});

describe('parseMoney', () => {
  it.each([
    ['1.234,5', 123450],
    ['R$1234', 123400],
    ['-0,00', 0],
    ['12.345', 1234500],
    ['0,5', 50],
    ['0012,30', 1230],
    ['-R$ 10', -1000],
    ['−R$ 10', -1000],
    ['−1.234,56', -123456],
    ['R$ -10', -1000],
    ['r$ 1 234,56', 123456],
    ['  7,07  ', 707],
    ['1.234.567,89', 123456789],
    ['90071992547409,91', Number.MAX_SAFE_INTEGER],
  ])('%j reads %d', (text, centavos) => {
    expect(parseMoney(text)).toBe(centavos);
  });

  it.each(['', '1,234', '1.23', '1,234.56', '12,345', 'R$', '-', '--10', '1,', ',5', 'abc', '1.2345', '90071992547409,92'])(
    '%j reads nothing',
    (text) => {
      expect(parseMoney(text)).toBeUndefined();
    },
  );

  it('never answers a negative zero', () => {
    expect(Object.is(parseMoney('-0,00'), 0)).toBe(true);
  });
});

describe('scaled numbers', () => {
  it.each([
    [-50, undefined, '-0,50%'],
    [50, { signed: true }, '+0,50%'],
    [0, { signed: true }, '0,00%'],
    [-50, { signed: true }, '-0,50%'],
    [1234, undefined, '12,34%'],
    [null, undefined, '—'],
    [undefined, { signed: true }, '—'],
    [123456789, undefined, '1.234.567,89%'],
  ])('formatPercentBp(%j, %j) → %s', (bp, options, text) => {
    expect(formatPercentBp(bp, options)).toBe(text);
  });

  it('formats quantities and basis points', () => {
    expect(formatQuantity(150000000)).toBe('1,5');
    expect(formatQuantity(100000000)).toBe('1');
    expect(formatQuantity(1)).toBe('0,00000001');
    expect(formatQuantity(-123456789000)).toBe('-1.234,56789');
    expect(formatBpNumber(1200)).toBe('12,00');
    expect(formatScaled(5, 0)).toBe('5');
    expect(formatScaled(1234567, 0)).toBe('1.234.567');
  });

  it('refuses a value that is not a whole number', () => {
    expect(() => formatScaled(1.5, 2)).toThrow(new RangeError('Valor inválido: 1.5 (deve ser inteiro)'));
    expect(() => formatScaled(Number.NaN, 2)).toThrow(RangeError);
    expect(() => formatScaled(2 ** 53, 2)).toThrow(RangeError);
  });

  it('limits progress to 0..100', () => {
    expect(progressPercent(null)).toBe(0);
    expect(progressPercent(2550)).toBe(25.5);
    expect(progressPercent(-10)).toBe(0);
    expect(progressPercent(12000)).toBe(100);
  });
});

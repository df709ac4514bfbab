import { describe, expect, it } from 'vitest';
import { fittedValue, shareOfSum } from './Donut';

describe('shareOfSum', () => {
  it.each([
    [70000, 100000, 7000],
    [1, 3, 3333],
    [2, 3, 6667],
    [1, 8, 1250],
    [0, 0, null],
    [5, 0, null],
  ])('%d of %d → %s', (value, sum, bp) => {
    expect(shareOfSum(value, sum)).toBe(bp);
  });
});

describe('fittedValue', () => {
  // 95 % of the centre's width over 0.62 of a letter each: 11 letters take 13,92 % of the width
  // per pixel of size, so a centre 103 px wide (a ring of 184 px) draws them at about 14 px.
  it.each([
    ['R$ 8.833,96', 'max(11px, min(1.05rem, 13.92cqi))'],
    ['R$ 12.951,91', 'max(11px, min(1.05rem, 12.76cqi))'],
    ['R$ 0,00', 'max(11px, min(1.05rem, 21.88cqi))'],
  ])('%s → %s', (text, size) => {
    expect(fittedValue(text)).toEqual({ fontSize: size });
  });

  it('leaves anything but a text as it is', () => {
    expect(fittedValue('')).toBeUndefined();
    expect(fittedValue(undefined)).toBeUndefined();
  });
});

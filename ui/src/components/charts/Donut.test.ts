import { describe, expect, it } from 'vitest';
import { shareOfSum } from './Donut';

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

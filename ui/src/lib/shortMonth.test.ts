import { describe, expect, it } from 'vitest';
import { shortMonthLabel } from './shortMonth';

describe('shortMonthLabel', () => {
  it.each([
    ['2025-03', 'mar/2025'],
    ['2026-01', 'jan/2026'],
    ['2025-12', 'dez/2025'],
    ['2025-13', '2025-13'],
    ['março', 'março'],
  ])('%s → %s', (month, label) => {
    expect(shortMonthLabel(month)).toBe(label);
  });
});

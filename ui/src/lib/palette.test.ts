import { describe, expect, it } from 'vitest';
import { CHART_ORDER, COLOR_CHOICES, PALETTE, categoryColor } from './palette';

describe('category palette', () => {
  it('picks own colours, then the chart order, and slate without a category', () => {
    expect(categoryColor('red', 0)).toBe(PALETTE.red);
    expect(categoryColor(null, 0)).toBe(PALETTE.blue);
    expect(categoryColor(null, 8)).toBe(PALETTE.slate);
    expect(categoryColor(null, 9)).toBe(PALETTE.blue);
    expect(categoryColor('pink', 3, false)).toBe(PALETTE.slate);
  });

  it('offers the nine colours once each', () => {
    expect(new Set(COLOR_CHOICES.map((c) => c.color)).size).toBe(9);
    expect(new Set(CHART_ORDER).size).toBe(9);
  });
});

import { describe, expect, it } from 'vitest';
import { CATEGORY_PALETTE, COLOR_CHOICES, swatch } from './palette';

describe('category colour picker', () => {
  it('offers each palette colour once, drawn as the charts draw it', () => {
    expect([...COLOR_CHOICES.map((c) => c.color)].sort()).toEqual([...CATEGORY_PALETTE].sort());
    expect(swatch('teal')).toBe('var(--vm-cat-teal)');
  });
});

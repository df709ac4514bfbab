// The nine colours of the categories, shared by the category picker and the charts. The chart
// palette runs in its own order; a category's own `color` is one of the same names.

export type CategoryColor = 'slate' | 'red' | 'orange' | 'amber' | 'green' | 'teal' | 'blue' | 'violet' | 'pink';

/** Each colour as OKLCH. */
export const PALETTE: Readonly<Record<CategoryColor, string>> = {
  blue: 'oklch(0.623 0.214 259.8)',
  orange: 'oklch(0.705 0.213 47.6)',
  teal: 'oklch(0.6 0.118 184.7)',
  violet: 'oklch(0.606 0.25 292.7)',
  amber: 'oklch(0.769 0.188 70.1)',
  pink: 'oklch(0.656 0.241 354.3)',
  green: 'oklch(0.627 0.194 149.2)',
  red: 'oklch(0.637 0.237 25.3)',
  slate: 'oklch(0.554 0.046 257.4)',
};

/** The order in which charts hand out colours to categories without one of their own. */
export const CHART_ORDER: readonly CategoryColor[] = [
  'blue',
  'orange',
  'teal',
  'violet',
  'amber',
  'pink',
  'green',
  'red',
  'slate',
];

/** The colour picker's order, with the names shown to the user. */
export const COLOR_CHOICES: readonly { color: CategoryColor; label: string }[] = [
  { color: 'slate', label: 'Cinza' },
  { color: 'red', label: 'Vermelho' },
  { color: 'orange', label: 'Laranja' },
  { color: 'amber', label: 'Amarelo' },
  { color: 'green', label: 'Verde' },
  { color: 'teal', label: 'Verde-água' },
  { color: 'blue', label: 'Azul' },
  { color: 'violet', label: 'Violeta' },
  { color: 'pink', label: 'Rosa' },
];

/**
 * The colour of a category in a chart: slate without a category; its own colour when it has one;
 * otherwise the palette colour at its position in the list, repeating after nine.
 */
export function categoryColor(own: CategoryColor | null | undefined, position: number, hasCategory = true): string {
  if (!hasCategory) return PALETTE.slate;
  if (own) return PALETTE[own];
  const index = ((position % CHART_ORDER.length) + CHART_ORDER.length) % CHART_ORDER.length;
  return PALETTE[CHART_ORDER[index]];
}

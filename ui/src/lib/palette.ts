// The colour picker of categories: the nine colours of the category palette (periods.ts, the
// one the charts use) in the picker's order, each with the name shown to the user.
import { CATEGORY_PALETTE, type PaletteName, paletteColor } from './periods';

/** A category's own colour: one of the palette's names. */
export type CategoryColor = PaletteName;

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

/** The swatch of a colour, as the charts draw it. */
export function swatch(color: CategoryColor): string {
  return paletteColor(color);
}

export { CATEGORY_PALETTE };

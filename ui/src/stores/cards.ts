// The family's credit cards: the last answered list, shared by the pages that pay with a card.
import { signal } from '@preact/signals';
import { type CardList, cardCommands } from '../api/cards';

/** The cards and the outstanding total; null until loaded. */
export const overview = signal<CardList | null>(null);

export async function load(): Promise<CardList> {
  const value = await cardCommands.list();
  overview.value = value;
  return value;
}

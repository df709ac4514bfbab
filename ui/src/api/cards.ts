// The family's credit cards as the list command answers them.
import { call } from '../lib/transport';

export interface CardSummary {
  id: string;
  name: string;
  active: boolean;
}

export interface CardList {
  cards: CardSummary[];
  outstandingTotal: number;
}

export const cardCommands = {
  list: () => call<CardList>('list_cards'),
};

// The family's credit cards: the last answered list, shared by the pages that pay with a card, and
// the detail of the card opened on the cards page. Changes to a card answer the list; changes to
// its purchases and invoices answer the detail, after which the list is read again for its totals.
import { signal } from '@preact/signals';
import {
  type AnticipateInput,
  type CardDetail,
  type CardInput,
  type CardList,
  type CreatedPurchase,
  type LateFeesInput,
  type PaymentInput,
  type PrepaymentInput,
  type PurchaseChanges,
  type PurchaseInput,
  type RefundInput,
  cardCommands,
} from '../api/cards';
import { inOrder } from '../lib/inOrder';

/** The cards and the outstanding total; null until loaded. */
export const overview = signal<CardList | null>(null);
/** The open card with its invoices; null when no card is open. */
export const detail = signal<CardDetail | null>(null);

// Numbers the detail requests, so a late answer for a card closed meanwhile is dropped.
let opening = 0;

// A list answered after a change must not bring back the one from before it.
const inSendingOrder = inOrder();
const keepOverview = (answer: Promise<CardList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keepOverview(cardCommands.list());

/** Opens a card: reads its invoices. */
export async function open(id: string): Promise<CardDetail> {
  const mine = ++opening;
  const value = await cardCommands.get(id);
  if (mine === opening) detail.value = value;
  return value;
}

export function close(): void {
  opening++;
  detail.value = null;
}

// Keeps a new list; an open card is read again while it is still listed, else closed.
async function keepList(answer: Promise<CardList>): Promise<CardList> {
  const value = await keepOverview(answer);
  const shown = detail.peek();
  if (shown) {
    if (value.cards.some((c) => c.id === shown.card.id)) await open(shown.card.id);
    else close();
  }
  return value;
}

// Keeps the answered detail, then reads the list again for the new figures.
async function keepDetail(answer: Promise<CardDetail>): Promise<CardDetail> {
  const value = await answer;
  opening++;
  detail.value = value;
  await load();
  return value;
}

export const create = (input: CardInput) => keepList(cardCommands.create(input));
export const update = (id: string, input: CardInput) => keepList(cardCommands.update(id, input));
export const archive = (id: string) => keepList(cardCommands.archive(id));
export const reactivate = (id: string) => keepList(cardCommands.reactivate(id));
export const remove = (id: string) => keepList(cardCommands.remove(id));

/** A new purchase: keeps the answer's detail, reads the list again and answers the whole answer. */
export async function purchase(input: PurchaseInput): Promise<CreatedPurchase> {
  const value = await cardCommands.purchase(input);
  opening++;
  detail.value = value.detail;
  await load();
  return value;
}

export const updatePurchase = (id: string, changes: PurchaseChanges) => keepDetail(cardCommands.updatePurchase(id, changes));
export const cancelPurchase = (id: string) => keepDetail(cardCommands.cancelPurchase(id));
export const refund = (id: string, input: RefundInput) => keepDetail(cardCommands.refund(id, input));
export const undoRefund = (creditId: string) => keepDetail(cardCommands.undoRefund(creditId));
export const anticipate = (id: string, input: AnticipateInput) => keepDetail(cardCommands.anticipate(id, input));
export const undoAnticipation = (id: string) => keepDetail(cardCommands.undoAnticipation(id));
export const pay = (invoiceId: string, input: PaymentInput) => keepDetail(cardCommands.pay(invoiceId, input));
export const undoPayment = (invoiceId: string) => keepDetail(cardCommands.undoPayment(invoiceId));
export const chargeLateFees = (invoiceId: string, input: LateFeesInput) =>
  keepDetail(cardCommands.chargeLateFees(invoiceId, input));
export const prepay = (cardId: string, input: PrepaymentInput) => keepDetail(cardCommands.prepay(cardId, input));
export const undoPrepayment = (creditId: string) => keepDetail(cardCommands.undoPrepayment(creditId));

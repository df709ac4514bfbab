// What the entry form sends: an entry, a card purchase (an expense paid by card, in installments)
// or the changes of an existing purchase, whose amount, date, installments and card stay as they are.
import type { PurchaseChanges, PurchaseInput } from '../../api/cards';
import type { SplitInput, TransactionInput } from '../../api/transactions';
import { parseDate } from '../../lib/dates';
import { parseMoney } from '../../lib/format';
import { type EntryDraft, checkEntryDraft, checkSplits } from './entryDraft';

/** The most installments a card purchase can have. */
export const MAX_INSTALLMENTS = 48;

/** What the form hands to its caller; `projectId` is the chosen project, or null. */
export type EntrySubmit =
  | { kind: 'transaction'; input: TransactionInput; projectId: string | null }
  | { kind: 'purchase'; input: PurchaseInput; projectId: string | null }
  | { kind: 'purchase-changes'; changes: PurchaseChanges; projectId: string | null };

/** An expense with a card is a card purchase. */
export function isPurchase(draft: EntryDraft): boolean {
  return draft.type === 'expense' && draft.creditCardId !== '';
}

/** The installments typed, 1 when unreadable. */
export function installmentCount(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

/** The label of an installment count: "À vista" for 1, else "3x". */
export function installmentsLabel(n: number): string {
  return n === 1 ? 'À vista' : `${n}x`;
}

function splitsOf(amount: number, draft: EntryDraft): { splits: SplitInput[] } | { error: string } {
  return draft.splits.length > 0 ? checkSplits(amount, draft.splits) : { splits: [] };
}

/**
 * Checks the draft as the form is in: changing an existing purchase (`changingPurchase`), a new
 * card purchase, or any other entry. Answers what to send, or the first check that failed.
 */
export function checkEntryForm(
  draft: EntryDraft,
  changingPurchase: boolean,
  projectId: string | null,
): EntrySubmit | { error: string } {
  const responsibleUserId = draft.responsibleUserId || null;
  if (changingPurchase) {
    const amount = parseMoney(draft.amount);
    if (amount === undefined || amount <= 0) return { error: 'Informe o valor em reais, por exemplo 1.234,56.' };
    const parts = splitsOf(amount, draft);
    if ('error' in parts) return parts;
    return {
      kind: 'purchase-changes',
      changes: {
        description: draft.description,
        categoryId: parts.splits.length > 0 ? '' : draft.categoryId,
        responsibleUserId,
        splits: parts.splits,
        tags: draft.tags,
      },
      projectId,
    };
  }
  if (isPurchase(draft)) {
    const amount = parseMoney(draft.amount);
    if (amount === undefined) return { error: 'Informe o valor em reais, por exemplo 1.234,56.' };
    if (amount <= 0) return { error: 'O valor deve ser maior que zero.' };
    if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
    if (!draft.creditCardId) return { error: 'Escolha o cartão.' };
    const parts = splitsOf(amount, draft);
    if ('error' in parts) return parts;
    return {
      kind: 'purchase',
      input: {
        creditCardId: draft.creditCardId,
        description: draft.description,
        amount,
        date: draft.date,
        categoryId: parts.splits.length > 0 ? '' : draft.categoryId,
        responsibleUserId,
        installments: installmentCount(draft.installments),
        splits: parts.splits,
        tags: draft.tags,
      },
      projectId,
    };
  }
  const checked = checkEntryDraft(draft);
  if ('error' in checked) return checked;
  return { kind: 'transaction', input: checked.input, projectId };
}

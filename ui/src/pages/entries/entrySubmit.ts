// What the entries page does with a submitted form: a card purchase, an entry or the changes of a
// purchase go through the ledger store, and a chosen project is set on the entry afterwards (for a
// new entry) or before (for an edit, only when it changed).
import { projectCommands } from '../../api/projects';
import type { TransactionView } from '../../api/transactions';
import { monthOf } from '../../lib/dates';
import { errorText } from '../../lib/text';
import * as ledger from '../../stores/ledger';
import type { EntrySubmit } from './purchaseDraft';

/** The notice of a purchase that went past the card's limit. */
export function overLimitNotice(cardName: string): string {
  return `Compra registrada. ${cardName} está acima do limite.`;
}

/**
 * Saves a new entry and follows its date to its month. Answers the notice to show (a purchase over
 * the card's limit), or null.
 */
export async function saveNew(submit: EntrySubmit): Promise<string | null> {
  let id: string;
  let date: string;
  let notice: string | null = null;
  if (submit.kind === 'purchase') {
    const answer = await ledger.purchase(submit.input);
    id = answer.transactionId;
    date = submit.input.date;
    if (answer.overLimit) notice = overLimitNotice(answer.detail.card.name);
  } else if (submit.kind === 'transaction') {
    const created = await ledger.create(submit.input);
    id = created.id;
    date = submit.input.date;
  } else {
    throw new Error('uma compra nova não tem alterações');
  }
  if (submit.projectId) {
    // The entry is saved already: a refused project must not leave the form open, where sending
    // again would book the entry twice. It is said in the page's notice instead.
    try {
      await projectCommands.assign([id], submit.projectId);
    } catch (error) {
      const missed = projectNotAssigned(error);
      notice = notice ? `${notice} ${missed}` : missed;
    }
    await ledger.load();
  }
  if (monthOf(date) !== ledger.ledgerMonth.value) await ledger.setMonth(monthOf(date));
  return notice;
}

/** The notice of an entry saved whose project could not be set. */
export function projectNotAssigned(error: unknown): string {
  return `Lançamento salvo, mas sem o projeto: ${errorText(error)}`;
}

/** Saves the changes of an entry; the project goes first when it changed. */
export async function saveEdit(entry: TransactionView, submit: EntrySubmit): Promise<void> {
  if ((submit.projectId ?? null) !== (entry.projectId ?? null)) {
    await projectCommands.assign([entry.id], submit.projectId);
  }
  if (submit.kind === 'purchase-changes') await ledger.updatePurchase(entry.id, submit.changes);
  else if (submit.kind === 'transaction') await ledger.update(entry.id, submit.input);
  else throw new Error('esta compra já foi lançada');
}

// The entry draft as typed in the form, the checks it goes through before anything is sent, and
// the drafts that a new entry, a duplicate, a repeat and an edit start from.
import type { SplitInput, TransactionInput, TransactionType, TransactionView } from '../../api/transactions';
import { addMonths, monthOf, parseDate } from '../../lib/dates';
import { MINUS, formatMoney, parseMoney } from '../../lib/format';

export type DraftType = 'expense' | 'income' | 'transfer';

export interface EntryDraft {
  type: DraftType;
  description: string;
  amount: string;
  date: string;
  accountId: string;
  /** The card of an expense paid by card; empty otherwise. */
  creditCardId: string;
  /** "1" to "48", for a card purchase. */
  installments: string;
  destinationAccountId: string;
  categoryId: string;
  responsibleUserId: string;
  pending: boolean;
  notes: string;
  tags: string[];
  /** The parts of a split entry, amounts as typed; empty when not split. */
  splits: SplitDraft[];
}

export interface SplitDraft {
  categoryId: string;
  amount: string;
}

/** The most parts an entry can be split into. */
export const MAX_SPLITS = 10;

/** The note that the statement import writes; a copy does not keep it. */
export const IMPORT_NOTE = 'Importado de extrato';

/** +1 for what comes in, 0 for a transfer, −1 for what goes out. */
export function entrySign(type: TransactionType): 1 | 0 | -1 {
  if (type === 'income' || type === 'redemption') return 1;
  if (type === 'transfer') return 0;
  return -1;
}

/** The amount of a row, written as every signed amount is: "+R$ 1,00", "−R$ 1,00" (minus sign) or "R$ 1,00". */
export function signedAmount(type: TransactionType, amount: number): string {
  const sign = entrySign(type);
  const prefix = sign > 0 ? '+' : sign < 0 ? MINUS : '';
  return `${prefix}${formatMoney(Math.abs(amount))}`;
}

/** A card payment, an investment or a redemption is changed on another page. */
export function managedElsewhere(type: TransactionType): boolean {
  return type === 'card_payment' || type === 'investment' || type === 'redemption';
}

/** Centavos as typed by hand: 123456 → "1234,56" (no thousands mark). */
export function amountText(centavos: number): string {
  const abs = Math.abs(centavos);
  return `${Math.floor(abs / 100)},${String(abs % 100).padStart(2, '0')}`;
}

/** A fresh draft: today in the current month, else the shown month's first day. */
export function newEntryDraft(shownMonth: string, todayDate: string): EntryDraft {
  return {
    type: 'expense',
    description: '',
    amount: '',
    date: monthOf(todayDate) === shownMonth ? todayDate : `${shownMonth}-01`,
    accountId: '',
    creditCardId: '',
    installments: '1',
    destinationAccountId: '',
    categoryId: '',
    responsibleUserId: '',
    pending: false,
    notes: '',
    tags: [],
    splits: [],
  };
}

export type CopyKind = 'duplicate' | 'repeat' | 'edit';

/** The draft copied from an entry: dated today, a month later, or kept as it is for an edit. */
export function draftFrom(entry: TransactionView, kind: CopyKind, todayDate: string): EntryDraft {
  const type: DraftType =
    entry.type === 'income' || entry.type === 'redemption' ? 'income' : entry.type === 'transfer' ? 'transfer' : 'expense';
  const date = kind === 'duplicate' ? todayDate : kind === 'repeat' ? addMonths(entry.date, 1) : entry.date;
  return {
    type,
    description: entry.description,
    amount: amountText(entry.amount),
    date,
    accountId: entry.accountId ?? '',
    creditCardId: type === 'expense' ? entry.creditCardId ?? '' : '',
    installments: String(entry.installmentCount ?? 1),
    destinationAccountId: entry.destinationAccountId ?? '',
    categoryId: entry.categoryId ?? '',
    responsibleUserId: entry.responsibleUserId ?? '',
    pending: kind === 'edit' ? entry.status === 'pending' : false,
    notes: entry.notes === IMPORT_NOTE && kind !== 'edit' ? '' : entry.notes ?? '',
    tags: entry.tags.map((t) => t.id),
    splits: entry.splits.map((p) => ({ categoryId: p.categoryId, amount: formatMoney(p.amount, { symbol: false }) })),
  };
}

/** A new type empties the category, the splits and the card. */
export function chooseType(draft: EntryDraft, type: DraftType): EntryDraft {
  if (draft.type === type) return draft;
  return { ...draft, type, categoryId: '', splits: [], creditCardId: '', destinationAccountId: type === 'transfer' ? draft.destinationAccountId : '' };
}

/** The input to send, or the first check that failed. */
export function checkEntryDraft(draft: EntryDraft): { input: TransactionInput } | { error: string } {
  const amount = parseMoney(draft.amount);
  if (amount === undefined) return { error: 'Informe o valor em reais, por exemplo 1.234,56.' };
  if (amount <= 0) return { error: 'O valor deve ser maior que zero.' };
  if (!parseDate(draft.date)) return { error: 'Informe uma data válida.' };
  const transfer = draft.type === 'transfer';
  if (!draft.accountId) return { error: transfer ? 'Escolha a conta de origem.' : 'Escolha a conta.' };
  let splits: SplitInput[] = [];
  if (!transfer && draft.splits.length > 0) {
    const checked = checkSplits(amount, draft.splits);
    if ('error' in checked) return checked;
    splits = checked.splits;
  }
  const notes = draft.notes.trim();
  return {
    input: {
      type: draft.type,
      description: draft.description,
      amount,
      date: draft.date,
      accountId: draft.accountId,
      destinationAccountId: transfer ? draft.destinationAccountId || null : null,
      categoryId: transfer || splits.length > 0 ? null : draft.categoryId || null,
      responsibleUserId: draft.responsibleUserId || null,
      status: draft.pending ? 'pending' : 'confirmed',
      notes: notes === '' ? null : notes,
      splits,
      tags: draft.tags,
    },
  };
}

/** The parts of a total in centavos, or the first check that failed. */
export function checkSplits(total: number, parts: SplitDraft[]): { splits: SplitInput[] } | { error: string } {
  if (parts.length < 2) return { error: 'A divisão precisa de pelo menos duas partes.' };
  if (parts.length > MAX_SPLITS) return { error: 'A divisão pode ter no máximo 10 partes.' };
  const splits: SplitInput[] = [];
  for (const [i, part] of parts.entries()) {
    if (!part.categoryId) return { error: `Escolha a categoria da parte ${i + 1}.` };
    const amount = parseMoney(part.amount);
    if (amount === undefined || amount <= 0) return { error: `Informe o valor da parte ${i + 1}.` };
    splits.push({ categoryId: part.categoryId, amount });
  }
  const sum = splits.reduce((acc, p) => acc + p.amount, 0);
  if (sum !== total) return { error: `As partes somam ${formatMoney(sum)}, mas o valor é ${formatMoney(total)}.` };
  return { splits };
}

/** The total minus the filled parts; undefined when the total or a filled part does not parse. */
export function splitRemainder(totalText: string, parts: SplitDraft[]): number | undefined {
  const total = parseMoney(totalText);
  if (total === undefined) return undefined;
  let rest = total;
  for (const part of parts) {
    if (part.amount.trim() === '') continue;
    const amount = parseMoney(part.amount);
    if (amount === undefined) return undefined;
    rest -= amount;
  }
  return rest;
}

/** Splits the draft in two: its category with the whole amount, and an empty part. */
export function startSplit(draft: EntryDraft): EntryDraft {
  return {
    ...draft,
    splits: [
      { categoryId: draft.categoryId, amount: draft.amount },
      { categoryId: '', amount: '' },
    ],
    categoryId: '',
  };
}

/** Back to one category: the first part's. */
export function endSplit(draft: EntryDraft): EntryDraft {
  return { ...draft, categoryId: draft.splits[0]?.categoryId ?? '', splits: [] };
}

// The statement import card's choices and texts: the column layout it starts from, the fallback
// categories, and the lines that sum up a preview and a finished import.
import type { Category, CategoryKind } from '../../../api/categories';
import type { CsvLayout, ImportFileInfo, ImportPreview, ImportResult, ImportRowStatus } from '../../../api/importer';
import { categoryPath, compareNames } from '../../../stores/categories';

/** A column's label in the lists: its name, or "Coluna {n}" (from 1) when the name is empty. */
export function columnLabel(name: string, index: number): string {
  return name === '' ? `Coluna ${index + 1}` : name;
}

const NUMBERED = /^Coluna \d+$/;

/**
 * The layout of a CSV file without a suggestion: a header unless every column is a numbered
 * "Coluna {n}"; date, description and amount in the first three columns (the last column when
 * there are fewer).
 */
export function defaultLayout(info: Extract<ImportFileInfo, { format: 'csv' }>): CsvLayout {
  const last = Math.max(info.columns.length - 1, 0);
  return {
    delimiter: info.delimiter,
    hasHeader: !info.columns.every((name) => NUMBERED.test(name)),
    dateColumn: 0,
    descriptionColumn: Math.min(1, last),
    amountColumn: Math.min(2, last),
    creditColumn: null,
    debitColumn: null,
    invertSign: false,
  };
}

/** The layout a newly chosen file starts with: the suggestion, else the default; null for OFX. */
export function startingLayout(info: ImportFileInfo): CsvLayout | null {
  if (info.format === 'ofx') return null;
  return info.suggested ?? defaultLayout(info);
}

/**
 * The layout with the amount read from another column: a debit/credit column named beside the
 * former one no longer applies (the reading finds one beside the new column by itself).
 */
export function withAmountColumn(layout: CsvLayout, amount: number): CsvLayout {
  return { ...layout, amountColumn: amount, signColumn: null };
}

/**
 * Credit and debit in columns of their own (the amount column becomes the credit column), or one
 * signed amount again (the credit column, else the first, becomes the amount column).
 */
export function withSeparateColumns(layout: CsvLayout, separate: boolean): CsvLayout {
  return separate
    ? { ...layout, creditColumn: layout.amountColumn ?? 0, amountColumn: null, debitColumn: null, signColumn: null }
    : { ...layout, amountColumn: layout.creditColumn ?? 0, creditColumn: null, debitColumn: null, signColumn: null };
}

/** The active categories of a kind by display name, in Portuguese order. */
export function categoryChoices(list: readonly Category[], kind: CategoryKind): { id: string; label: string; main: boolean; name: string }[] {
  return list
    .filter((c) => c.kind === kind && c.active)
    .map((c) => ({ id: c.id, label: categoryPath(c, list), main: c.parentId === null, name: c.name }))
    .sort((a, b) => compareNames(a.label, b.label));
}

/** The main category "outros", else the first main category, else the first; "" with none. */
export function defaultCategory(list: readonly Category[], kind: CategoryKind): string {
  const choices = categoryChoices(list, kind);
  const others = choices.find((c) => c.main && c.name.toLowerCase() === 'outros');
  return (others ?? choices.find((c) => c.main) ?? choices[0])?.id ?? '';
}

export const STATUS_LABELS: Record<ImportRowStatus, { label: string; tone: string }> = {
  new: { label: 'Novo', tone: 'income' },
  duplicate: { label: 'Já existe', tone: 'muted' },
  matched: { label: 'Já lançado', tone: 'accent' },
  invalid: { label: 'Não entra', tone: 'expense' },
  ignored: { label: 'Ignorado', tone: 'muted' },
};

/** What the ignored lines are: the bill's payment on a card statement, balance lines on an account's. */
function ignoredText(count: number, card: boolean): string {
  return ` · ${count} ignorados (${card ? 'pagamento da fatura' : 'linhas de saldo'})`;
}

function unreadableCount(p: ImportPreview): number {
  return p.unreadableCount ?? p.unreadable.length;
}

/** How many lines the preview has in all: the planned rows and the unreadable lines. */
export function previewTotal(p: ImportPreview): number {
  return (p.rowCount ?? p.rows.length) + unreadableCount(p);
}

/** The offset of the last part of `size` lines of a preview of `total` lines. */
export function lastPart(total: number, size: number): number {
  return total === 0 ? 0 : Math.floor((total - 1) / size) * size;
}

const count = new Intl.NumberFormat('pt-BR');

/** "Linhas 201 a 400 de 300.000": the lines of the part shown. */
export function partText(p: ImportPreview): string {
  const first = p.offset ?? 0;
  const shown = p.rows.length + p.unreadable.length;
  return `Linhas ${count.format(first + 1)} a ${count.format(first + shown)} de ${count.format(previewTotal(p))}`;
}

/** "{n} novos · {m} já lançados à mão (ficam conferidos) · … · {k} não entram". */
export function previewSummary(p: ImportPreview, card = true): string {
  let text =
    `${p.newCount} novos · ${p.matchedCount} já lançados à mão (ficam conferidos) · ` +
    `${p.duplicateCount} já importados · ${p.invalidCount + unreadableCount(p)} não entram`;
  if (p.ignoredCount > 0) text += ignoredText(p.ignoredCount, card);
  return text;
}

/** Lines to be checked off against entries that already exist. */
export function toConfirm(p: ImportPreview): number {
  return p.matchedCount + p.duplicateCount;
}

/** "Importar 1 lançamento", "Importar 0 lançamentos e conferir 2". */
export function runLabel(p: ImportPreview): string {
  const m = toConfirm(p);
  return `Importar ${p.newCount} ${p.newCount === 1 ? 'lançamento' : 'lançamentos'}${m > 0 ? ` e conferir ${m}` : ''}`;
}

/** "1 lançamento importado · 1 já lançados à mão, agora conferidos · 2 ficaram de fora." */
export function resultText(r: ImportResult, card = true): string {
  let text = `${r.imported} ${r.imported === 1 ? 'lançamento importado' : 'lançamentos importados'}`;
  if (r.reconciled > 0) text += ` · ${r.reconciled} já lançados à mão, agora conferidos`;
  if (r.skippedDuplicates > 0) text += ` · ${r.skippedDuplicates} já existiam`;
  if (r.skippedInvalid > 0) text += ` · ${r.skippedInvalid} ficaram de fora`;
  if (r.ignored > 0) text += ignoredText(r.ignored, card);
  return `${text}.`;
}

/** "Lendo extrato.csv… 12 s": the file of a long reading and the whole seconds since it began. */
export function readingText(name: string, since: number, now: number): string {
  return `Lendo ${name}… ${Math.max(0, Math.floor((now - since) / 1000))} s`;
}

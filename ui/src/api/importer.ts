// Statement files: their inspection, the preview of an import, the import itself and the export
// of the entries of a period.
import { call } from '../lib/transport';

/** How the cells of a CSV file are read; column indexes count from 0. */
export interface CsvLayout {
  delimiter: string;
  hasHeader: boolean;
  dateColumn: number;
  descriptionColumn: number;
  amountColumn: number | null;
  creditColumn: number | null;
  debitColumn: number | null;
  invertSign: boolean;
  /** A column of "D"/"C" that gives the amount its sign (only with `amountColumn`). */
  signColumn?: number | null;
  /** With `hasHeader`, the file's line (from 1) that holds the header, when title lines stand above it. */
  headerLine?: number | null;
}

/** Where the lines go: an account's statement, or a card's invoices when `creditCardId` is set. */
export interface ImportTarget {
  accountId: string;
  creditCardId: string | null;
  incomeCategoryId: string;
  expenseCategoryId: string;
}

export type ImportFileInfo =
  | { format: 'ofx'; count: number }
  | { format: 'csv'; delimiter: string; columns: string[]; sample: string[][]; suggested: CsvLayout | null };

export type ImportRowStatus = 'new' | 'duplicate' | 'matched' | 'invalid' | 'ignored';

export interface ImportPreviewRow {
  line: number;
  date: string;
  description: string;
  /** Signed centavos: money in is positive. */
  amount: number;
  status: ImportRowStatus;
  reason: string | null;
  categoryName: string | null;
  byRule: boolean;
  byHistory: boolean;
  matchedWith: string | null;
}

export interface UnreadableLine {
  line: number;
  reason: string;
}

/**
 * The counts of the whole file and its lines. A part of the preview (asked with `limit`) holds
 * only the lines from `offset` of the planned rows followed by the unreadable lines, and says how
 * many of each the file has.
 */
export interface ImportPreview {
  rows: ImportPreviewRow[];
  unreadable: UnreadableLine[];
  newCount: number;
  duplicateCount: number;
  matchedCount: number;
  invalidCount: number;
  ignoredCount: number;
  offset?: number;
  rowCount?: number;
  unreadableCount?: number;
}

export interface ImportResult {
  imported: number;
  skippedDuplicates: number;
  reconciled: number;
  skippedInvalid: number;
  ignored: number;
}

export type ExportFormat = 'xlsx' | 'csv';

export const importCommands = {
  inspect: (path: string) => call<ImportFileInfo>('inspect_import_file', { path }),
  /** The preview's lines from `offset`, at most `limit` of them, with the whole file's counts. */
  preview: (path: string, layout: CsvLayout | null, target: ImportTarget, offset: number, limit: number) =>
    call<ImportPreview>('preview_import', { path, layout, target, offset, limit }),
  run: (path: string, layout: CsvLayout | null, target: ImportTarget) =>
    call<ImportResult>('run_import', { path, layout, target }),
};

import { describe, expect, it } from 'vitest';
import type { Category } from '../../../api/categories';
import type { ImportPreview } from '../../../api/importer';
import { exportFileName, exportPeriod, exportedText } from './exportPeriod';
import {
  columnLabel,
  defaultCategory,
  defaultLayout,
  lastPart,
  partText,
  previewSummary,
  previewTotal,
  readingText,
  resultText,
  runLabel,
  withAmountColumn,
  withSeparateColumns,
} from './importText';

function cat(id: string, name: string, kind: 'income' | 'expense', parentId: string | null = null, active = true): Category {
  return { id, name, kind, parentId, color: null, active, budgetRollover: false, taxDeductible: null };
}

function preview(counts: Partial<ImportPreview>): ImportPreview {
  return { rows: [], unreadable: [], newCount: 0, duplicateCount: 0, matchedCount: 0, invalidCount: 0, ignoredCount: 0, ...counts };
}

describe('default layout', () => {
  it.each([
    [['Coluna 1', 'Coluna 2', 'Coluna 3'], false, 1, 2],
    [['Data', 'Histórico', 'Valor', 'Saldo'], true, 1, 2],
    [['Coluna 1', 'Coluna 2'], false, 1, 1],
    [['Coluna 1'], false, 0, 0],
    [['Coluna 1', 'Tipo'], true, 1, 1],
  ])('%j: header %s, description %i, amount %i', (columns, hasHeader, description, amount) => {
    expect(defaultLayout({ format: 'csv', delimiter: ';', columns, sample: [], suggested: null })).toEqual({
      delimiter: ';',
      hasHeader,
      dateColumn: 0,
      descriptionColumn: description,
      amountColumn: amount,
      creditColumn: null,
      debitColumn: null,
      invertSign: false,
    });
  });

  it('drops a debit/credit column once the amount moves or splits', () => {
    // The suggestion of a Caixa export: the amount in column 4, its D/C marks in column 5.
    const suggested = {
      delimiter: ';',
      hasHeader: true,
      dateColumn: 1,
      descriptionColumn: 3,
      amountColumn: 4,
      creditColumn: null,
      debitColumn: null,
      invertSign: false,
      signColumn: 5,
      headerLine: null,
    };
    expect(withAmountColumn(suggested, 2)).toEqual({ ...suggested, amountColumn: 2, signColumn: null });
    const split = withSeparateColumns(suggested, true);
    expect(split).toEqual({ ...suggested, amountColumn: null, creditColumn: 4, debitColumn: null, signColumn: null });
    expect(withSeparateColumns({ ...split, debitColumn: 2 }, false)).toEqual({ ...split, amountColumn: 4, creditColumn: null });
  });

  it('names an empty column by its place', () => {
    expect(columnLabel('', 2)).toBe('Coluna 3');
    expect(columnLabel('Valor', 2)).toBe('Valor');
  });
});

describe('default category', () => {
  it('takes the main "outros", else the first main, else the first, among the active of the kind', () => {
    const list = [cat('a', 'Zeta', 'expense'), cat('b', 'OUTROS', 'expense'), cat('c', 'Alfa', 'income')];
    expect(defaultCategory(list, 'expense')).toBe('b');
    expect(defaultCategory([cat('x', 'Outros', 'expense', null, false), ...list.slice(0, 1), cat('m', 'Moradia', 'expense')], 'expense')).toBe('m');
    expect(defaultCategory([cat('s', 'Outros', 'expense', 'p'), cat('p', 'Casa', 'expense', null, false)], 'expense')).toBe('s');
    expect(defaultCategory(list, 'income')).toBe('c');
    expect(defaultCategory([], 'income')).toBe('');
  });
});

describe('preview and result texts', () => {
  it('counts unreadable lines among those left out and adds the ignored only above zero', () => {
    const p = preview({ newCount: 1, matchedCount: 1, invalidCount: 1, unreadable: [{ line: 4, reason: 'data não reconhecida' }] });
    expect(previewSummary(p)).toBe('1 novos · 1 já lançados à mão (ficam conferidos) · 0 já importados · 2 não entram');
    expect(previewSummary({ ...p, ignoredCount: 2 })).toMatch(/ · 2 ignorados \(pagamento da fatura\)$/);
  });

  it.each([
    [1, 1, 0, 'Importar 1 lançamento e conferir 1'],
    [2, 0, 0, 'Importar 2 lançamentos'],
    [0, 1, 2, 'Importar 0 lançamentos e conferir 3'],
  ])('%i new, %i matched, %i duplicates: %s', (newCount, matchedCount, duplicateCount, label) => {
    expect(runLabel(preview({ newCount, matchedCount, duplicateCount }))).toBe(label);
  });

  it('lists only the parts above zero', () => {
    expect(resultText({ imported: 1, reconciled: 1, skippedDuplicates: 0, skippedInvalid: 2, ignored: 0 })).toBe(
      '1 lançamento importado · 1 já lançados à mão, agora conferidos · 2 ficaram de fora.',
    );
    expect(resultText({ imported: 0, reconciled: 0, skippedDuplicates: 3, skippedInvalid: 0, ignored: 1 })).toBe(
      '0 lançamentos importados · 3 já existiam · 1 ignorados (pagamento da fatura).',
    );
  });
});

describe('export periods', () => {
  it.each([
    ['thisMonth', '2025-02-10', '2025-02-01', '2025-02-28'],
    ['lastMonth', '2025-01-15', '2024-12-01', '2024-12-31'],
    ['lastMonth', '2024-03-31', '2024-02-01', '2024-02-29'],
    ['thisYear', '2025-01-15', '2025-01-01', '2025-12-31'],
    ['lastYear', '2025-01-15', '2024-01-01', '2024-12-31'],
  ] as const)('%s on %s is %s to %s', (preset, today, from, to) => {
    expect(exportPeriod(preset, today)).toEqual({ from, to });
  });

  it('names the file by its dates and format and counts in the singular for one', () => {
    expect(exportPeriod('custom', '2025-01-15')).toBeUndefined();
    expect(exportFileName('2025-03-01', '2025-03-31', 'xlsx')).toBe('valmora-lancamentos-2025-03-01-a-2025-03-31.xlsx');
    expect(exportedText(1)).toBe('1 lançamento exportado');
    expect(exportedText(0)).toBe('0 lançamentos exportados');
  });
});

describe('readingText', () => {
  it('names the file and counts whole seconds', () => {
    expect(readingText('extrato.csv', 1000, 1999)).toBe('Lendo extrato.csv… 0 s');
    expect(readingText('extrato.csv', 1000, 13500)).toBe('Lendo extrato.csv… 12 s');
  });
});

describe('ignored lines of an account', () => {
  it('are balance lines', () => {
    const p = { rows: [], unreadable: [], newCount: 1, duplicateCount: 0, matchedCount: 0, invalidCount: 0, ignoredCount: 3 };
    expect(previewSummary(p, false)).toMatch(/ · 3 ignorados \(linhas de saldo\)$/);
    expect(resultText({ imported: 1, skippedDuplicates: 0, reconciled: 0, skippedInvalid: 0, ignored: 3 }, false)).toBe(
      '1 lançamento importado · 3 ignorados (linhas de saldo).',
    );
  });
});

describe('a preview shown a part at a time', () => {
  it('counts the unreadable lines of the whole file, not only those of the part', () => {
    const part = preview({ newCount: 299_000, invalidCount: 1, rowCount: 299_990, unreadableCount: 10, offset: 0 });
    expect(previewSummary(part)).toBe('299000 novos · 0 já lançados à mão (ficam conferidos) · 0 já importados · 11 não entram');
    expect(previewTotal(part)).toBe(300_000);
  });

  it('names the lines of the part shown', () => {
    const row = { line: 1, date: '2025-01-10', description: 'X', amount: -100, status: 'new' as const, reason: null, categoryName: null, byRule: false, byHistory: false, matchedWith: null };
    const rows = Array.from({ length: 200 }, () => row);
    expect(partText(preview({ rows, offset: 200, rowCount: 299_990, unreadableCount: 10 }))).toBe('Linhas 201 a 400 de 300.000');
    expect(partText(preview({ rows: rows.slice(0, 190), unreadable: Array.from({ length: 10 }, (_, i) => ({ line: i, reason: 'r' })), offset: 299_800, rowCount: 299_990, unreadableCount: 10 }))).toBe(
      'Linhas 299.801 a 300.000 de 300.000',
    );
    expect(partText(preview({ rows: rows.slice(0, 3), unreadable: [{ line: 4, reason: 'r' }] }))).toBe('Linhas 1 a 4 de 4');
  });

  it('starts the last part at a whole number of parts', () => {
    expect(lastPart(300_000, 200)).toBe(299_800);
    expect(lastPart(401, 200)).toBe(400);
    expect(lastPart(200, 200)).toBe(0);
    expect(lastPart(0, 200)).toBe(0);
  });
});

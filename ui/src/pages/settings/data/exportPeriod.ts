// The periods of the export card, computed from today's local date when chosen.
import { addMonthsToMonth, monthOf, monthRange } from '../../../lib/dates';

export type ExportPreset = 'thisMonth' | 'lastMonth' | 'thisYear' | 'lastYear' | 'custom';

export const EXPORT_PRESETS: readonly { value: ExportPreset; label: string }[] = [
  { value: 'thisMonth', label: 'Este mês' },
  { value: 'lastMonth', label: 'Mês passado' },
  { value: 'thisYear', label: 'Este ano' },
  { value: 'lastYear', label: 'Ano passado' },
  { value: 'custom', label: 'Escolher datas' },
];

/** Both dates of a preset on `today` (YYYY-MM-DD); nothing for "Escolher datas". */
export function exportPeriod(preset: ExportPreset, today: string): { from: string; to: string } | undefined {
  const year = Number(today.slice(0, 4));
  switch (preset) {
    case 'thisMonth':
      return monthRange(monthOf(today));
    case 'lastMonth':
      return monthRange(addMonthsToMonth(monthOf(today), -1));
    case 'thisYear':
      return { from: `${year}-01-01`, to: `${year}-12-31` };
    case 'lastYear':
      return { from: `${year - 1}-01-01`, to: `${year - 1}-12-31` };
    default:
      return undefined;
  }
}

/** "valmora-lancamentos-2025-03-01-a-2025-03-31.xlsx". */
export function exportFileName(from: string, to: string, format: 'xlsx' | 'csv'): string {
  return `valmora-lancamentos-${from}-a-${to}.${format}`;
}

/** "1 lançamento exportado", "3 lançamentos exportados". */
export function exportedText(count: number): string {
  return `${count} ${count === 1 ? 'lançamento exportado' : 'lançamentos exportados'}`;
}

// The texts and small sums of the three year pages (income tax, annual table, year review). The
// figures come whole from the native side; these only arrange and label them.
import type {
  AnnualStatementRow,
  DeductibleItem,
  MonthTotals,
  TaxAccountLine,
  TaxHolding,
  YearReview,
} from '../../api/reports';
import { formatDate, monthLabel, referenceMonthLabel } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { yearMonthText } from '../../lib/periods';

// The print dialog of the system writes a PDF through its printer "Imprimir para arquivo" (the
// name GTK gives it in Portuguese).
export const PRINT_HINT = 'Abre a impressão do sistema: escolha Imprimir para arquivo';

/** The year of a date "YYYY-MM-DD". */
export function yearOf(date: string): number {
  return Number(date.slice(0, 4));
}

/** The years of the tax page: this year and the seven before, newest first. */
export function taxYears(today: string): number[] {
  const year = yearOf(today);
  return Array.from({ length: 8 }, (_, i) => year - i);
}

/** "Conta Itaú · Itaú (arquivada)". */
export function accountLabel(account: TaxAccountLine): string {
  return `${account.name}${account.institution ? ` · ${account.institution}` : ''}${account.active ? '' : ' (arquivada)'}`;
}

/** "CDB · Investimento · Banco X", "Casa · Bem". */
export function holdingLabel(holding: TaxHolding, kind: 'Investimento' | 'Bem'): string {
  return `${holding.name} · ${kind}${holding.detail ? ` · ${holding.detail}` : ''}`;
}

export const DEDUCTIBLE_LABELS: Record<string, string> = { health: 'Saúde', education: 'Educação' };

/** "Consulta · Médico · Bia", without the member when there is none. */
export function deductibleItemText(item: DeductibleItem): string {
  return `${item.description} · ${item.categoryName}${item.responsibleName ? ` · ${item.responsibleName}` : ''}`;
}

/** A main category of the annual statement with the lines under it. */
export interface StatementGroup {
  row: AnnualStatementRow;
  subcategories: AnnualStatementRow[];
}

/** Rows in order: a level-0 row opens a group, the deeper rows after it belong to it. */
export function statementGroups(rows: AnnualStatementRow[]): StatementGroup[] {
  const groups: StatementGroup[] = [];
  for (const row of rows) {
    const last = groups[groups.length - 1];
    if (row.level > 0 && last) last.subcategories.push(row);
    else groups.push({ row, subcategories: [] });
  }
  return groups;
}

/** The key of a group in the open set: its section and its category (none for "Sem categoria"). */
export function groupKey(section: 'income' | 'expense', row: AnnualStatementRow): string {
  return `${section}:${row.categoryId ?? ''}`;
}

function floorDiv(a: bigint, b: bigint): bigint {
  const q = a / b;
  return a % b !== 0n && a < 0n !== b < 0n ? q - 1n : q;
}

/** part × 10000 ÷ whole in basis points, rounded half up; whole must be above 0. */
export function bpHalfUp(part: number, whole: number): number {
  const w = BigInt(whole);
  return Number(floorDiv(2n * BigInt(part) * 10000n + w, 2n * w));
}

/** The average of the result row: the total over the months counted (at least 1), truncated. */
export function resultAverage(resultTotal: number, monthsCounted: number): number {
  return Number(BigInt(resultTotal) / BigInt(Math.max(1, monthsCounted)));
}

/** A month's savings rate, only when the month had income. */
export function monthSavingsRateBp(result: number, income: number): number | null {
  return income > 0 ? bpHalfUp(result, income) : null;
}

/** The colour of a change cell: a rise is good for income and bad for expenses. */
export function changeTone(section: 'income' | 'expense', changeBp: number | null): string {
  if (!changeBp) return '';
  const good = section === 'income' ? changeBp > 0 : changeBp < 0;
  return good ? 'vm-income' : 'vm-expense';
}

/** The text above the annual table; before the statement arrives its months are "os meses até hoje". */
export function averageNote(year: number, monthsCounted: number | null): string {
  const months = monthsCounted === null ? 'os meses até hoje' : `${monthsCounted} ${monthsCounted === 1 ? 'mês' : 'meses'}`;
  return (
    'Receitas e despesas confirmadas por mês (compras no cartão pela data da compra). ' +
    `A média considera ${months}; a última coluna compara com ${year - 1}.`
  );
}

/** An amount with "+" before a positive one: "+R$ 300,00", "−R$ 5,00", "R$ 0,00". */
export function signedMoney(centavos: number): string {
  return `${centavos > 0 ? '+' : ''}${formatMoney(centavos)}`;
}

/** "+12,50% em relação a 2024"; none when the year before had nothing to compare with. */
export function yearChangeHint(value: number, previous: number | null | undefined, year: number): string | null {
  if (previous === null || previous === undefined || previous === 0) return null;
  const change = bpHalfUp(value - previous, Math.abs(previous));
  return `${formatPercentBp(change, { signed: true })} em relação a ${year - 1}`;
}

/** The hint of "Sobrou". */
export function savingsHint(rateBp: number | null): string | null {
  if (rateBp === null) return null;
  return rateBp >= 0 ? `Guardou ${formatPercentBp(rateBp)} do que entrou` : `Gastou ${formatPercentBp(-rateBp)} além do que entrou`;
}

/** The hint of the net worth at the end: how it moved since the year's first snapshot. */
export function patrimonyHint(start: [string, number] | null, end: [string, number] | null): string | null {
  if (!start || !end || start[0] === end[0]) return null;
  return `${signedMoney(end[1] - start[1])} desde ${referenceMonthLabel(start[0])}`;
}

function sameMonth(a: MonthTotals, b: MonthTotals): boolean {
  return a.year === b.year && a.month === b.month;
}

/** The description of "Mês a mês": the best and the tightest month, and the year's entries. */
export function monthStory(review: Pick<YearReview, 'bestMonth' | 'worstMonth' | 'transactionsCount'>): string {
  const parts: string[] = [];
  const { bestMonth: best, worstMonth: worst } = review;
  if (best) {
    let text = `Melhor mês: ${monthLabel(yearMonthText(best))} (${signedMoney(best.net)})`;
    if (worst && !sameMonth(best, worst)) text += ` · mais apertado: ${monthLabel(yearMonthText(worst))} (${signedMoney(worst.net)})`;
    parts.push(text);
  }
  parts.push(`${review.transactionsCount} lançamentos no ano`);
  return parts.join(' · ');
}

/** "05/03/2025 · Mercado", "Sem categoria" when the expense has none. */
export function expenseLine(date: string, categoryName: string | null): string {
  return `${formatDate(date)} · ${categoryName ?? 'Sem categoria'}`;
}

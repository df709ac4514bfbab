// What the month view computes from an answered line: the bar, the status label, the sentence of
// spending and the categories still open to a budget.
import type { BudgetLine, BudgetStatus } from '../../api/budgets';
import type { Category } from '../../api/categories';
import { monthLabel } from '../../lib/dates';
import { parseMoney } from '../../lib/format';
import { compareNames } from '../../stores/categories';

export const STATUS_LABEL: Record<BudgetStatus, string> = {
  ok: 'Dentro do orçado',
  warning: 'Perto do limite',
  over: 'Estourou',
};

/** The colour class of a status: income, warning or expense. */
export const STATUS_CLASS: Record<BudgetStatus, string> = {
  ok: 'vm-income',
  warning: 'vm-warning',
  over: 'vm-expense',
};

export const AMOUNT_MESSAGE = 'Informe o valor em reais, por exemplo 1.500,00 (0 = sem gasto planejado).';

/** A typed budget: zero or more centavos, or undefined when unreadable or negative. */
export function readBudget(text: string): number | undefined {
  const value = parseMoney(text);
  return value === undefined || value < 0 ? undefined : value;
}

/** The bar's width in percent: the used share clamped, or full/empty when there is no share. */
export function barWidth(usedPercent: number | null, status: BudgetStatus): number {
  if (usedPercent === null) return status === 'over' ? 100 : 0;
  return Math.min(100, Math.max(0, usedPercent));
}

/** "Dentro do orçado · 60%", the percent only when there is one. */
export function statusText(status: BudgetStatus, usedPercent: number | null): string {
  return usedPercent === null ? STATUS_LABEL[status] : `${STATUS_LABEL[status]} · ${usedPercent}%`;
}

/** A piece of a sentence: text, or an amount shown as money. */
export type Piece = string | { money: number };

/** "Gasto {spent} de {available}" followed by what explains the amount available. */
export function spendingSentence(line: BudgetLine): Piece[] {
  const pieces: Piece[] = ['Gasto ', { money: line.spent }, ' de ', { money: line.available }];
  if (line.rollover && line.carried !== 0) {
    pieces.push(' (orçado ', { money: line.budgeted });
    pieces.push(line.carried > 0 ? ' + sobra de ' : ' − estouro de ', { money: Math.abs(line.carried) });
    pieces.push(' dos meses anteriores)');
  }
  if (line.seasonal > 0) {
    pieces.push(` · inclui ${line.seasonalItems.join(', ')} (`, { money: line.seasonal }, ')');
  }
  if (line.rollover && line.carried === 0) pieces.push(' · acumula sobra');
  if (line.pending > 0) pieces.push(' · previsto ', { money: line.pending });
  return pieces;
}

/** The main expense categories, active and without a line, in Portuguese order. */
export function budgetable(list: readonly Category[], budgeted: readonly { categoryId: string }[]): Category[] {
  const taken = new Set(budgeted.map((l) => l.categoryId));
  return list
    .filter((c) => c.kind === 'expense' && c.parentId === null && c.active && !taken.has(c.id))
    .sort((a, b) => compareNames(a.name, b.name));
}

/** "2025-03" of a year and month. */
export function monthKey(year: number, month: number): string {
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}`;
}

/** The long month label in lower case, for the middle of a sentence: "fevereiro de 2025". */
export function monthInSentence(month: string): string {
  return monthLabel(month).toLocaleLowerCase('pt-BR');
}

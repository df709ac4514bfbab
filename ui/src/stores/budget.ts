// The budget of one month: the last month view loaded. The changes work on that view's month and
// keep the view they answer; a load overtaken by a newer one is dropped.
import { signal } from '@preact/signals';
import { type BudgetMonthView, budgetCommands } from '../api/budgets';

/** The month view; null until a month is loaded. */
export const month = signal<BudgetMonthView | null>(null);

let loads = 0;

/** Loads a month; an answer that arrives after a newer load started is dropped. */
export async function load(year: number, monthNumber: number): Promise<BudgetMonthView | null> {
  const ticket = ++loads;
  const view = await budgetCommands.month(year, monthNumber);
  if (ticket !== loads) return null;
  month.value = view;
  return view;
}

function loaded(): BudgetMonthView {
  const view = month.peek();
  if (!view) throw new Error('O orçamento ainda não foi carregado.');
  return view;
}

async function keep(answer: Promise<BudgetMonthView>): Promise<BudgetMonthView> {
  const view = await answer;
  month.value = view;
  return view;
}

export async function set(categoryId: string, amount: number): Promise<BudgetMonthView> {
  const { year, month: m } = loaded();
  return keep(budgetCommands.set(year, m, categoryId, amount));
}

export async function remove(categoryId: string): Promise<BudgetMonthView> {
  const { year, month: m } = loaded();
  return keep(budgetCommands.remove(year, m, categoryId));
}

/** Copies the previous month's budgets the loaded month lacks; answers how many were copied. */
export async function copyPrevious(): Promise<number> {
  const { year, month: m } = loaded();
  const answer = await budgetCommands.copyPrevious(year, m);
  month.value = answer.month;
  return answer.copied;
}

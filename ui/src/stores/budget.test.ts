import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BudgetMonthView } from '../api/budgets';

const calls = vi.hoisted(() => ({ month: vi.fn(), set: vi.fn(), remove: vi.fn(), copyPrevious: vi.fn() }));
vi.mock('../api/budgets', () => ({ budgetCommands: calls }));

import * as budget from './budget';

function view(year: number, month: number): BudgetMonthView {
  return {
    year, month, lines: [], totalBudgeted: 0, totalAvailable: 0, totalSpent: 0, totalPending: 0, totalRemaining: 0,
    totalUsedPercent: null, totalStatus: 'ok', unbudgeted: [], unbudgetedTotal: 0,
  };
}

describe('budget month store', () => {
  beforeEach(() => {
    budget.month.value = null;
    Object.values(calls).forEach((f) => f.mockReset());
  });

  it('refuses changes before a month is loaded', async () => {
    await expect(budget.set('c', 100)).rejects.toThrow('O orçamento ainda não foi carregado.');
    await expect(budget.remove('c')).rejects.toThrow('O orçamento ainda não foi carregado.');
    await expect(budget.copyPrevious()).rejects.toThrow('O orçamento ainda não foi carregado.');
    expect(calls.set).not.toHaveBeenCalled();
  });

  it('drops a load overtaken by a newer one', async () => {
    let answerFebruary: (v: BudgetMonthView) => void = () => {};
    calls.month.mockImplementationOnce(() => new Promise((resolve) => (answerFebruary = resolve)));
    calls.month.mockResolvedValueOnce(view(2025, 3));
    const february = budget.load(2025, 2);
    await budget.load(2025, 3);
    answerFebruary(view(2025, 2));
    expect(await february).toBeNull();
    expect(budget.month.value?.month).toBe(3);
  });

  it('works on the loaded month and keeps what the change answers', async () => {
    calls.month.mockResolvedValueOnce(view(2025, 3));
    await budget.load(2025, 3);
    calls.set.mockResolvedValueOnce({ ...view(2025, 3), totalBudgeted: 500 });
    await budget.set('c', 500);
    expect(calls.set).toHaveBeenCalledWith(2025, 3, 'c', 500);
    expect(budget.month.value?.totalBudgeted).toBe(500);
    calls.copyPrevious.mockResolvedValueOnce({ copied: 2, month: { ...view(2025, 3), totalBudgeted: 900 } });
    expect(await budget.copyPrevious()).toBe(2);
    expect(calls.copyPrevious).toHaveBeenCalledWith(2025, 3);
    expect(budget.month.value?.totalBudgeted).toBe(900);
  });
});

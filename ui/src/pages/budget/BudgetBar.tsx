// The spending of a budget line or of the month as a bar in the colour of its status.
import type { BudgetStatus } from '../../api/budgets';
import { barWidth } from './budgetText';

export function BudgetBar({ percent, status, label }: { percent: number | null; status: BudgetStatus; label: string }) {
  const width = barWidth(percent, status);
  return (
    <div
      class={`vm-budget-bar vm-budget-bar-${status}`}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={width}
    >
      <span style={{ width: `${width}%` }} />
    </div>
  );
}

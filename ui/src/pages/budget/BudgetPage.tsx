// "/orcamento": spending planned per main expense category, month by month: the budget with what
// rolls over, each line's spending, status and remainder, and the spending without a budget.
import { useEffect, useState } from 'preact/hooks';
import { ChevronLeft, ChevronRight } from 'lucide-preact';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Page } from '../../components/Page';
import { addMonthsToMonth, monthLabel, monthOf, today } from '../../lib/dates';
import { errorText } from '../../lib/text';
import * as budget from '../../stores/budget';
import { categories, loadCategories } from '../../stores/categories';
import { MonthView } from './MonthView';
import './budget.css';

export function BudgetPage() {
  const current = monthOf(today());
  const [selected, setSelected] = useState(current);
  const [failure, setFailure] = useState<{ month: string; text: string } | null>(null);

  useEffect(() => {
    if (categories.value === null) loadCategories().catch(() => {});
  }, []);

  useEffect(() => {
    setFailure(null);
    const [year, month] = selected.split('-').map(Number);
    budget.load(year, month).catch((err) => setFailure({ month: selected, text: errorText(err) }));
  }, [selected]);

  const view = budget.month.value;
  const shown = view && `${String(view.year).padStart(4, '0')}-${String(view.month).padStart(2, '0')}` === selected ? view : null;

  return (
    <Page title="Orçamento">
      <nav class="vm-budget-nav" aria-label="Mês do orçamento">
        <Button variant="outline" size="icon" aria-label="Mês anterior" onClick={() => setSelected(addMonthsToMonth(selected, -1))}>
          <ChevronLeft size={18} aria-hidden="true" />
        </Button>
        <span class="vm-budget-month" aria-live="polite">
          {monthLabel(selected)}
        </span>
        <Button variant="outline" size="icon" aria-label="Próximo mês" onClick={() => setSelected(addMonthsToMonth(selected, 1))}>
          <ChevronRight size={18} aria-hidden="true" />
        </Button>
        {selected !== current && (
          <Button variant="ghost" size="sm" onClick={() => setSelected(current)}>
            Mês atual
          </Button>
        )}
      </nav>
      {failure && failure.month === selected ? (
        <ErrorLine text={failure.text} />
      ) : shown ? (
        <MonthView key={selected} view={shown} />
      ) : (
        <Loader />
      )}
    </Page>
  );
}

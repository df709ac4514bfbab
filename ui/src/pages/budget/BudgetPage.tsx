// "/orcamento": spending planned per main expense category. The month view shows the budget with
// what rolls over, each line's spending, status and remainder, and the spending without a budget;
// the year view plans the twelve months and the seasonal expenses.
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
import { YearView } from './YearView';
import './budget.css';

export function BudgetPage() {
  const current = monthOf(today());
  const [selected, setSelected] = useState(current);
  const [tab, setTab] = useState<'month' | 'year'>('month');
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

  const tabs = (
    <div
      class="vm-budget-tabs"
      role="tablist"
      aria-label="Visão do orçamento"
      onKeyDown={(e) => {
        if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
        e.preventDefault();
        const next = tab === 'month' ? 'year' : 'month';
        setTab(next);
        document.getElementById(`orcamento-aba-${next}`)?.focus();
      }}
    >
      {(['month', 'year'] as const).map((t) => (
        <button
          key={t}
          id={`orcamento-aba-${t}`}
          type="button"
          role="tab"
          class="vm-budget-tab"
          aria-selected={tab === t}
          aria-controls="orcamento-painel"
          tabIndex={tab === t ? 0 : -1}
          onClick={() => setTab(t)}
        >
          {t === 'month' ? 'Mês' : 'Ano'}
        </button>
      ))}
    </div>
  );

  if (tab === 'year') {
    return (
      <Page title="Orçamento">
        <div class="vm-budget-page">
          {tabs}
          <div id="orcamento-painel" role="tabpanel" aria-labelledby="orcamento-aba-year">
            <YearView initialYear={Number(selected.slice(0, 4))} />
          </div>
        </div>
      </Page>
    );
  }

  return (
    <Page title="Orçamento">
      <div class="vm-budget-page">
      {tabs}
      <div id="orcamento-painel" role="tabpanel" aria-labelledby="orcamento-aba-month" class="vm-budget-column">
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
      </div>
      </div>
    </Page>
  );
}

// "/relatorios/retrospectiva": one year told in cards — what came in and went out against the year
// before, what was left, the net worth at the end, the best and the tightest month, where the money
// went, the largest expenses, investment income, subscriptions and goals. Loaded on its first visit.
import { useState } from 'preact/hooks';
import { ArrowLeft, CalendarCheck, FileDown, HandCoins, Landmark, PiggyBank, Repeat, Target, TrendingDown, TrendingUp } from 'lucide-preact';
import { type YearReview, yearReportCommands } from '../../api/reports';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { StatCard } from '../../components/StatCard';
import { noPrint } from '../../components/markers';
import { Donut } from '../../components/charts';
import { IncomeExpenseChart } from '../../components/charts/IncomeExpenseChart';
import { monthLabel, today } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { categoryColor, shortMonthLabel, yearMonthText } from '../../lib/periods';
import { href } from '../../lib/router';
import { YearButtons } from './YearButtons';
import { useLatest } from './useLatest';
import { PRINT_HINT, expenseLine, monthStory, patrimonyHint, savingsHint, yearChangeHint, yearOf } from './yearFigures';
import './reports.css';

export function YearReviewPage() {
  const [year, setYear] = useState(() => yearOf(today()));
  const review = useLatest(() => yearReportCommands.yearReview(year, today()), [year]);
  // Until the effect of a new year has run, the answer in hand is the previous year's: not shown.
  const shown = review.state === 'done' && review.value.year === year ? review.value : null;

  return (
    <section class="vm-page vm-year-page">
      <a class="vm-back-link" href={href('/relatorios')} {...noPrint}>
        <ArrowLeft size={15} aria-hidden="true" /> Relatórios
      </a>
      <header class="vm-page-head">
        <div class="vm-page-heading vm-year-heading">
          <h1 class="vm-page-title">Retrospectiva {year}</h1>
          <YearButtons onMove={(by) => setYear(year + by)} />
        </div>
        <div class="vm-page-actions" {...noPrint}>
          <Button variant="outline" size="sm" title={PRINT_HINT} onClick={() => window.print()}>
            <FileDown size={16} aria-hidden="true" /> Exportar PDF
          </Button>
        </div>
      </header>

      {review.state === 'failed' && <ErrorLine text={review.error} />}
      {!shown && review.state !== 'failed' && (
        <Card class="vm-year-skeleton" aria-busy="true">
          <Skeleton height="16rem" width="100%" />
        </Card>
      )}
      {shown && <ReviewCards review={shown} />}
    </section>
  );
}

function ReviewCards({ review }: { review: YearReview }) {
  const { year, totals, previous } = review;
  const end = review.patrimonyEnd;
  return (
    <>
      <div class="vm-review-stats">
        <StatCard
          icon={TrendingUp}
          tone="income"
          label="Entrou"
          value={<span class="vm-money vm-income">{formatMoney(totals.income)}</span>}
          hint={yearChangeHint(totals.income, previous?.income, year)}
        />
        <StatCard
          icon={TrendingDown}
          tone="expense"
          label="Saiu"
          value={<span class="vm-money vm-expense">{formatMoney(totals.expense)}</span>}
          hint={yearChangeHint(totals.expense, previous?.expense, year)}
        />
        <StatCard icon={PiggyBank} tone="neutral" label="Sobrou" value={<Money value={totals.net} signed />} hint={savingsHint(totals.savingsRateBp)} />
        <StatCard
          icon={Landmark}
          tone="brand"
          label="Patrimônio no fim do ano"
          value={end ? <Money value={end[1]} /> : '—'}
          hint={patrimonyHint(review.patrimonyStart, end)}
        />
      </div>

      <Card>
        <CardHeader>
          <CardTitle>Mês a mês</CardTitle>
          <CardDescription>{monthStory(review)}</CardDescription>
        </CardHeader>
        <CardContent>
          <IncomeExpenseChart
            height={256}
            months={review.months.map((m) => ({
              label: shortMonthLabel(m),
              title: monthLabel(yearMonthText(m)),
              income: m.income,
              expense: m.expense,
              net: m.net,
            }))}
          />
        </CardContent>
      </Card>

      <div class="vm-report-pair">
        <WhereItWent review={review} />
        <Card>
          <CardHeader>
            <CardTitle>Os maiores gastos</CardTitle>
          </CardHeader>
          <CardContent>
            {review.topExpenses.length === 0 ? (
              <p class="vm-muted">Nenhuma despesa no ano.</p>
            ) : (
              <ol class="vm-review-list">
                {review.topExpenses.map((e, i) => (
                  <li key={e.id} class="vm-review-item">
                    <span class="vm-review-rank" aria-hidden="true">
                      {i + 1}
                    </span>
                    <span class="vm-review-text">
                      <span class="vm-review-name">{e.description}</span>
                      <span class="vm-muted vm-review-sub">{expenseLine(e.date, e.categoryName)}</span>
                    </span>
                    <Money value={e.amount} class="vm-review-amount" />
                  </li>
                ))}
              </ol>
            )}
          </CardContent>
        </Card>
      </div>

      <div class="vm-review-stats vm-review-stats-3">
        <StatCard icon={HandCoins} tone="income" label="Proventos recebidos" value={<Money value={review.dividends} />} />
        <StatCard icon={Repeat} tone="neutral" label="Assinaturas hoje" value={<Money value={review.subscriptionsMonthly} />} hint="por mês" />
        <StatCard
          icon={review.goalsCompleted.length > 0 ? CalendarCheck : Target}
          tone="brand"
          label="Metas concluídas"
          value={String(review.goalsCompleted.length)}
          hint={review.goalsCompleted.length > 0 ? review.goalsCompleted.join(', ') : 'Nenhuma ainda'}
        />
      </div>
    </>
  );
}

function WhereItWent({ review }: { review: YearReview }) {
  const [hovered, setHovered] = useState<string | null>(null);
  const categories = review.topCategories;
  const slices = categories.map((c, i) => ({
    key: c.categoryId ?? '__sem-categoria__',
    name: c.name,
    value: c.amount,
    color: categoryColor(c.color, i, c.categoryId !== null),
  }));
  const sum = categories.reduce((s, c) => s + c.amount, 0);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Para onde foi o dinheiro</CardTitle>
      </CardHeader>
      <CardContent>
        {categories.length === 0 ? (
          <p class="vm-muted">Nenhuma despesa no ano.</p>
        ) : (
          <div class="vm-review-where">
            <Donut slices={slices} height={190} hoveredKey={hovered} onHover={setHovered} centerLabel="Top 5" centerText={formatMoney(sum)} />
            <ul class="vm-review-list">
              {categories.map((c, i) => (
                <li
                  key={slices[i].key}
                  class={`vm-review-item${hovered === slices[i].key ? ' vm-row-hovered' : ''}`}
                  onMouseEnter={() => setHovered(slices[i].key)}
                  onMouseLeave={() => setHovered(null)}
                >
                  <span class="vm-review-dot" style={{ background: slices[i].color }} aria-hidden="true" />
                  <span class="vm-review-text">
                    <span class="vm-review-name">{c.name}</span>
                  </span>
                  <span class="vm-muted vm-review-share">{formatPercentBp(c.shareBp)}</span>
                  <Money value={c.amount} class="vm-review-amount" />
                </li>
              ))}
            </ul>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

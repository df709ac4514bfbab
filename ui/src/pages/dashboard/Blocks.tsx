// The dashboard's blocks of the month: the summary, the upcoming items, the budget, the expenses
// by category, the goals and the net worth. Each shows its own read's state.
import { useState } from 'preact/hooks';
import {
  CalendarClock,
  ChartPie,
  CircleArrowDown,
  CircleArrowUp,
  Landmark,
  PiggyBank,
  Scale,
  Target,
  TriangleAlert,
  Wallet,
} from 'lucide-preact';
import type { AccountList } from '../../api/accounts';
import type { BudgetLine, BudgetMonthView } from '../../api/budgets';
import type { GoalList } from '../../api/goals';
import { type Patrimony, changeSinceLabel } from '../../api/patrimony';
import type { BalanceEvolution, CategoryReport, MonthlyTotals } from '../../api/reports';
import type { TransactionSummary } from '../../api/transactions';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { StatCard } from '../../components/StatCard';
import { CHART_COLORS, Donut, ProgressRing, Sparkline } from '../../components/charts';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { categoryColor, shortMonthName } from '../../lib/periods';
import { href, navigate } from '../../lib/router';
import { BlockCard, Shown, SkeletonLines } from './BlockCard';
import { type UpcomingItem, budgetTop, resultHint, upcomingDetail, upcomingShown } from './dashboardText';
import { type Read, valueOf } from './reads';

export const NO_CATEGORY_KEY = '__sem-categoria__';

const VALUE_SKELETON = <Skeleton width="7em" height="1.5rem" />;

function sparkline(read: Read<number[]>, color: string) {
  const values = valueOf(read);
  return values ? <Sparkline values={values} color={color} /> : undefined;
}

export function SummaryBlock(props: {
  monthName: string;
  accounts: Read<AccountList>;
  summary: Read<TransactionSummary>;
  cashFlow: Read<MonthlyTotals>;
  balance: Read<BalanceEvolution>;
}) {
  const { monthName, accounts, summary, cashFlow, balance } = props;
  const flow = (pick: (m: MonthlyTotals['months'][number]) => number): Read<number[]> =>
    cashFlow.state === 'value' ? { state: 'value', value: cashFlow.value.months.map(pick) } : cashFlow;
  const balances: Read<number[]> =
    balance.state === 'value' ? { state: 'value', value: balance.value.points.map((p) => p.balance) } : balance;
  const hint = summary.state === 'value' ? resultHint(summary.value.income, summary.value.net) : null;
  return (
    <section class="vm-dash-summary" aria-label="Resumo do mês">
      <StatCard
        icon={Wallet}
        label="Saldo nas contas"
        href={href('/contas')}
        value={<Shown read={accounts} skeleton={VALUE_SKELETON}>{(a) => <Money value={a.activeTotal} />}</Shown>}
        chart={sparkline(balances, CHART_COLORS.balance)}
      />
      <StatCard
        icon={CircleArrowUp}
        tone="income"
        label={`Receitas de ${monthName}`}
        href={href('/lancamentos')}
        value={
          <Shown read={summary} skeleton={VALUE_SKELETON}>
            {(s) => <Money value={s.income} class="vm-income" />}
          </Shown>
        }
        chart={sparkline(flow((m) => m.income), CHART_COLORS.income)}
      />
      <StatCard
        icon={CircleArrowDown}
        tone="expense"
        label={`Despesas de ${monthName}`}
        href={href('/lancamentos')}
        value={<Shown read={summary} skeleton={VALUE_SKELETON}>{(s) => <Money value={s.expense} />}</Shown>}
        chart={sparkline(flow((m) => m.expense), CHART_COLORS.expense)}
      />
      <StatCard
        icon={Scale}
        tone="neutral"
        label="Resultado do mês"
        href={href('/relatorios')}
        value={<Shown read={summary} skeleton={VALUE_SKELETON}>{(s) => <Money value={s.net} signed />}</Shown>}
        hint={hint ?? undefined}
        chart={sparkline(flow((m) => m.net), CHART_COLORS.balance)}
      />
    </section>
  );
}

export function UpcomingBlock({ items }: { items: Read<UpcomingItem[]> }) {
  return (
    <BlockCard icon={CalendarClock} title="Próximos vencimentos" more="/lancamentos">
      <Shown read={items} skeleton={<SkeletonLines count={4} />}>
        {(list) =>
          list.length === 0 ? (
            <p class="vm-muted vm-dash-empty">Nada previsto para os próximos 15 dias.</p>
          ) : (
            <ul class="vm-dash-list vm-dash-upcoming">
              {upcomingShown(list).map((item) => (
                <li key={item.key}>
                  <a class="vm-dash-row-link vm-dash-upcoming-item" href={href(item.to)}>
                    <span class={`vm-dash-date${item.overdue ? ' vm-dash-date-overdue' : ''}`}>
                      <span class="vm-dash-date-day">{Number(item.date.slice(8, 10))}</span>
                      <span class="vm-dash-date-month">{shortMonthName(Number(item.date.slice(5, 7)))}</span>
                    </span>
                    <span class="vm-dash-upcoming-text">
                      <span class="vm-dash-upcoming-label vm-ellipsis">{item.label}</span>
                      <span class={`vm-dash-upcoming-detail vm-ellipsis${item.overdue ? ' vm-expense' : ' vm-muted'}`}>
                        {upcomingDetail(item)}
                      </span>
                    </span>
                    <Money value={item.amount} signed />
                  </a>
                </li>
              ))}
            </ul>
          )
        }
      </Shown>
    </BlockCard>
  );
}

function budgetTone(line: BudgetLine): string {
  return line.status === 'over' ? 'vm-expense' : line.status === 'warning' ? 'vm-warning' : 'vm-muted';
}

export function BudgetBlock({ monthName, budget }: { monthName: string; budget: Read<BudgetMonthView> }) {
  return (
    <BlockCard icon={PiggyBank} title={`Orçamento de ${monthName}`} more="/orcamento">
      <Shown read={budget} skeleton={<SkeletonLines count={4} />}>
        {(view) => {
          const over = view.lines.filter((l) => l.status === 'over').map((l) => l.categoryName);
          const warning = view.lines.filter((l) => l.status === 'warning').map((l) => l.categoryName);
          return (
            <>
              {over.length > 0 && (
                <p class="vm-dash-budget-alert">
                  <TriangleAlert size={14} class="vm-expense" aria-hidden="true" />
                  <span>Passou do orçado: {over.join(', ')}</span>
                </p>
              )}
              {warning.length > 0 && (
                <p class="vm-dash-budget-alert">
                  <TriangleAlert size={14} class="vm-warning" aria-hidden="true" />
                  <span>Já usou 80% ou mais: {warning.join(', ')}</span>
                </p>
              )}
              {view.lines.length === 0 ? (
                <p class="vm-muted vm-dash-empty">
                  Nenhum orçamento neste mês. <a class="vm-dash-link" href={href('/orcamento')}>Definir orçamento</a>
                </p>
              ) : (
                <ul class="vm-dash-list vm-dash-budget">
                  {budgetTop(view.lines).map((line) => {
                    const tone = budgetTone(line);
                    const fill = line.usedPercent === null ? 100 : Math.min(100, Math.max(0, line.usedPercent));
                    return (
                      <li key={line.categoryId}>
                        <div class="vm-dash-budget-line">
                          <span class="vm-ellipsis">{line.categoryName}</span>
                          <span class={`vm-dash-budget-amounts ${tone}`}>
                            <span class="vm-money">{formatMoney(line.spent)}</span> de{' '}
                            <span class="vm-money">{formatMoney(line.available)}</span>
                          </span>
                        </div>
                        <div class="vm-dash-bar" aria-hidden="true">
                          <span
                            class={`vm-dash-bar-fill vm-dash-bar-${line.status === 'ok' ? 'primary' : line.status}`}
                            style={{ width: `${fill}%` }}
                          />
                        </div>
                      </li>
                    );
                  })}
                </ul>
              )}
            </>
          );
        }}
      </Shown>
    </BlockCard>
  );
}

const CATEGORY_ROWS = 5;

export function CategoriesBlock({ report }: { report: Read<CategoryReport> }) {
  const [hovered, setHovered] = useState<string | null>(null);
  const open = (key: string) => navigate(`/relatorios?categoria=${encodeURIComponent(key)}`);
  return (
    <BlockCard icon={ChartPie} title="Para onde foi o dinheiro" more="/relatorios">
      <Shown read={report} skeleton={<SkeletonLines count={4} />}>
        {(r) => {
          if (r.categories.length === 0) return <p class="vm-muted vm-dash-empty">Nenhuma despesa confirmada neste mês.</p>;
          const slices = r.categories.map((c, i) => ({
            key: c.categoryId ?? NO_CATEGORY_KEY,
            name: c.name,
            value: c.amount,
            color: categoryColor(c.color, i, c.categoryId !== null),
          }));
          return (
            <div class="vm-dash-categories">
              <div class="vm-dash-donut">
                <Donut
                  slices={slices}
                  height={184}
                  hoveredKey={hovered}
                  onHover={setHovered}
                  onSelect={open}
                  centerLabel="Total"
                  centerText={formatMoney(r.total)}
                />
              </div>
              <ul class="vm-dash-list vm-dash-category-rows">
                {r.categories.slice(0, CATEGORY_ROWS).map((c, i) => {
                  const slice = slices[i];
                  const dim = hovered !== null && hovered !== slice.key;
                  return (
                    <li key={slice.key}>
                      <button
                        type="button"
                        class={`vm-dash-category-row${dim ? ' vm-dash-dim' : ''}`}
                        title={`Ver ${c.name} em Relatórios`}
                        onMouseEnter={() => setHovered(slice.key)}
                        onMouseLeave={() => setHovered(null)}
                        onFocus={() => setHovered(slice.key)}
                        onBlur={() => setHovered(null)}
                        onClick={() => open(slice.key)}
                      >
                        <span class="vm-chart-dot" style={{ background: slice.color }} />
                        <span class="vm-ellipsis vm-dash-category-name">{c.name}</span>
                        <span class="vm-muted">{formatPercentBp(c.shareBp)}</span>
                        <Money value={c.amount} />
                      </button>
                    </li>
                  );
                })}
              </ul>
            </div>
          );
        }}
      </Shown>
    </BlockCard>
  );
}

const GOALS_SHOWN = 3;

export function GoalsBlock({ goals }: { goals: Read<GoalList> }) {
  return (
    <BlockCard icon={Target} title="Metas" more="/metas">
      <Shown read={goals} skeleton={<SkeletonLines count={3} />}>
        {(list) => {
          const active = list.goals.filter((g) => g.active);
          if (active.length === 0) {
            return (
              <p class="vm-muted vm-dash-empty">
                Nenhuma meta ativa. <a class="vm-dash-link" href={href('/metas')}>Criar meta</a>
              </p>
            );
          }
          return (
            <ul class="vm-dash-list vm-dash-rings">
              {active.slice(0, GOALS_SHOWN).map((g) => (
                <li key={g.id}>
                  <ProgressRing percent={g.progressPercent} tone={g.completed ? 'income' : 'primary'}>
                    {Math.min(g.progressPercent, 999)}%
                  </ProgressRing>
                  <span class="vm-dash-ring-text">
                    <span class="vm-ellipsis vm-dash-ring-name">{g.name}</span>
                    <span class="vm-muted">
                      <span class="vm-money">{formatMoney(g.currentAmount)}</span> de{' '}
                      <span class="vm-money">{formatMoney(g.targetAmount)}</span>
                    </span>
                  </span>
                </li>
              ))}
            </ul>
          );
        }}
      </Shown>
    </BlockCard>
  );
}

export function NetWorthBlock({ patrimony }: { patrimony: Read<Patrimony> }) {
  return (
    <BlockCard icon={Landmark} title="Patrimônio líquido" more="/patrimonio">
      <Shown read={patrimony} skeleton={<SkeletonLines count={3} />}>
        {(p) => (
          <div class="vm-dash-networth">
            <Money value={p.current.net} class="vm-dash-big" />
            <p class="vm-muted">
              Tem <span class="vm-money">{formatMoney(p.current.totalAssets)}</span> · deve{' '}
              <span class="vm-money">{formatMoney(p.current.totalLiabilities)}</span>
            </p>
            {p.changeFromPrevious !== null && p.changeFromPrevious !== undefined && (
              <p class="vm-dash-change">
                <Money value={p.changeFromPrevious} signed /> {changeSinceLabel(p) ?? 'no último mês'}
              </p>
            )}
            <Sparkline values={p.history.map((m) => m.net)} height={56} />
          </div>
        )}
      </Shown>
    </BlockCard>
  );
}

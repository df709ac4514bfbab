// "/relatorios": for a period and optionally one member, income and expenses by category, the
// comparison with the previous period, tags, month-by-month cash flow and balances, the split by
// member and by account or card, and the largest expenses. Loaded on its first visit.
import { useState } from 'preact/hooks';
import { FileDown, Landmark, Scale, Sheet, Sparkles, TrendingDown, TrendingUp } from 'lucide-preact';
import { type ReportFilter, reportCommands, tagReportCommands } from '../../api/reports';
import { Button, ButtonLink } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Label, Select } from '../../components/Field';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { StatCard } from '../../components/StatCard';
import { familyOnly, noPrint } from '../../components/markers';
import { formatDate, monthLabel, today } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import {
  MONTH_WINDOWS,
  type MonthWindow,
  PERIOD_PRESETS,
  type Period,
  type PeriodPreset,
  checkCustomPeriod,
  presetPeriod,
  yearMonthOf,
  yearMonthText,
} from '../../lib/periods';
import { href, place } from '../../lib/router';
import { family } from '../../stores/family';
import { CategoryCard } from './CategoryCard';
import { ComparisonCard, SplitCard, TagCard, TopExpensesCard } from './DetailCards';
import { BalanceCard, CashFlowCard } from './MonthCards';
import { previousPeriod } from './comparison';
import { useLatest } from './useLatest';
import './reports.css';

// The print dialog's printer that writes a PDF file, by the name it shows in Portuguese.
const PRINT_HINT = 'Abre a impressão do sistema: escolha Imprimir para arquivo';

export function ReportsPage() {
  const [preset, setPreset] = useState<PeriodPreset>('this_month');
  const [period, setPeriod] = useState<Period>(() => presetPeriod('this_month', today())!);
  const [responsible, setResponsible] = useState('');
  const [months, setMonths] = useState<MonthWindow>(12);
  // The custom fields start at the shown period and keep what was typed.
  const [custom, setCustom] = useState<CustomFields>(() => ({ ...period, typed: false }));
  // A link such as "/relatorios?categoria=<id>" opens the expenses on that category.
  const initialCategory = place.value.query.get('categoria');

  const filter: ReportFilter = { from: period.from, to: period.to, responsibleUserId: responsible || null };
  const main = useLatest(
    () =>
      Promise.all([
        reportCommands.expensesByCategory(filter),
        reportCommands.incomeByCategory(filter),
        reportCommands.expenseSplit(filter),
        reportCommands.topExpenses(filter),
      ]),
    [period.from, period.to, responsible],
  );
  const before = previousPeriod(period);
  const previous = useLatest(
    () => reportCommands.expensesByCategory({ ...before, responsibleUserId: responsible || null }),
    [period.from, period.to, responsible],
  );
  const tags = useLatest(() => tagReportCommands.totals(period.from, period.to), [period.from, period.to]);

  const end = yearMonthOf(period.to);
  const monthly = useLatest(
    () =>
      Promise.all([
        reportCommands.cashFlow(end.year, end.month, months, responsible || null),
        reportCommands.balanceEvolution(end.year, end.month, months),
      ]),
    [end.year, end.month, months, responsible],
  );

  const members = family.value?.members ?? [];

  return (
    <section class="vm-page vm-reports">
      <header class="vm-page-head">
        <div class="vm-page-heading">
          <h1 class="vm-page-title">Relatórios</h1>
          <p class="vm-page-description" aria-live="polite">
            {formatDate(period.from)} a {formatDate(period.to)}
          </p>
        </div>
        <div class="vm-page-actions" {...noPrint}>
          <ButtonLink variant="outline" size="sm" href={href('/relatorios/imposto-de-renda')}>
            <Landmark size={16} aria-hidden="true" /> Imposto de Renda
          </ButtonLink>
          <ButtonLink variant="outline" size="sm" href={href('/relatorios/ano-em-tabela')}>
            <Sheet size={16} aria-hidden="true" /> Ano em tabela
          </ButtonLink>
          <ButtonLink variant="outline" size="sm" href={href('/relatorios/retrospectiva')}>
            <Sparkles size={16} aria-hidden="true" /> Retrospectiva do ano
          </ButtonLink>
          <Button variant="outline" size="sm" title={PRINT_HINT} onClick={() => window.print()}>
            <FileDown size={16} aria-hidden="true" /> Exportar PDF
          </Button>
        </div>
      </header>

      <div class="vm-report-filters" {...noPrint}>
        <div class="vm-field">
          <Label for="relatorio-periodo">Período</Label>
          <Select
            id="relatorio-periodo"
            value={preset}
            onChange={(e) => {
              const value = (e.currentTarget as HTMLSelectElement).value as PeriodPreset;
              setPreset(value);
              const next = presetPeriod(value, today());
              if (next) setPeriod(next);
              else if (!custom.typed) setCustom({ ...period, typed: false });
            }}
          >
            {PERIOD_PRESETS.map((p) => (
              <option key={p.value} value={p.value}>
                {p.label}
              </option>
            ))}
          </Select>
        </div>
        <div class="vm-field" {...familyOnly}>
          <Label for="relatorio-responsavel">Responsável</Label>
          <Select id="relatorio-responsavel" value={responsible} onChange={(e) => setResponsible((e.currentTarget as HTMLSelectElement).value)}>
            <option value="">Todos</option>
            {members.map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </Select>
        </div>
      </div>

      {preset === 'custom' && <CustomPeriodForm fields={custom} onChange={setCustom} onApply={setPeriod} />}

      {main.state === 'failed' && <ErrorLine text={main.error} />}
      {main.state === 'loading' && <Loader />}
      {main.state === 'done' && (
        <>
          <div class="vm-report-stats">
            <StatCard icon={TrendingUp} tone="income" label="Receitas" value={<span class="vm-money vm-income">{formatMoney(main.value[1].total)}</span>} />
            <StatCard icon={TrendingDown} tone="expense" label="Despesas" value={<span class="vm-money vm-expense">{formatMoney(main.value[0].total)}</span>} />
            <StatCard icon={Scale} tone="neutral" label="Resultado" value={<Money value={main.value[1].total - main.value[0].total} signed />} />
          </div>
          <p class="vm-hint">
            Só lançamentos confirmados. Compras no cartão contam na data da compra; transferências e pagamentos de fatura não são receita
            nem despesa.
          </p>
          <CategoryCard
            key={`despesas:${period.from}:${period.to}:${responsible}:${initialCategory ?? ''}`}
            title="Despesas por categoria"
            totalLabel="Total de despesas"
            emptyText="Nenhuma despesa confirmada neste período."
            report={main.value[0]}
            initialSelected={initialCategory}
          />
          <CategoryCard
            key={`receitas:${period.from}:${period.to}:${responsible}`}
            title="Receitas por categoria"
            totalLabel="Total de receitas"
            emptyText="Nenhuma receita confirmada neste período."
            report={main.value[1]}
          />
          {previous.state === 'done' && <ComparisonCard current={main.value[0]} previous={previous.value} previousPeriod={before} />}
          {tags.state === 'done' && <TagCard tags={tags.value} />}

          <div class="vm-report-months-head">
            <h2 class="vm-report-heading">Mês a mês até {monthLabel(yearMonthText(end)).toLocaleLowerCase('pt-BR')}</h2>
            <div class="vm-report-months" role="group" aria-label="Quantos meses mostrar" {...noPrint}>
              {MONTH_WINDOWS.map((n) => (
                <Button key={n} size="sm" variant={months === n ? 'default' : 'outline'} aria-pressed={months === n} onClick={() => setMonths(n)}>
                  {n} meses
                </Button>
              ))}
            </div>
          </div>
          {monthly.state === 'loading' && <Loader variant="compact" />}
          {monthly.state === 'failed' && <ErrorLine text={monthly.error} />}
          {monthly.state === 'done' && (
            <>
              <CashFlowCard flow={monthly.value[0]} />
              <BalanceCard points={monthly.value[1].points} />
            </>
          )}

          <SplitCard split={main.value[2]} />
          <TopExpensesCard rows={main.value[3]} />
        </>
      )}
    </section>
  );
}

interface CustomFields {
  from: string;
  to: string;
  /** Whether the user typed into them. */
  typed: boolean;
}

interface CustomPeriodFormProps {
  fields: CustomFields;
  onChange: (fields: CustomFields) => void;
  onApply: (period: Period) => void;
}

/** Two date fields and "Aplicar"; a bad pair shows its message and keeps the shown period. */
function CustomPeriodForm({ fields, onChange, onApply }: CustomPeriodFormProps) {
  const { from, to } = fields;
  const setFrom = (value: string) => onChange({ ...fields, from: value, typed: true });
  const setTo = (value: string) => onChange({ ...fields, to: value, typed: true });
  const [error, setError] = useState<string | null>(null);
  const apply = (event: Event) => {
    event.preventDefault();
    const checked = checkCustomPeriod(from, to);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    setError(null);
    onApply(checked.period);
  };
  return (
    <form class="vm-report-custom" onSubmit={apply} noValidate {...noPrint}>
      <div class="vm-report-custom-fields">
        <div class="vm-field">
          <Label for="relatorio-de">De</Label>
          <Input id="relatorio-de" type="date" value={from} onInput={(e) => setFrom((e.currentTarget as HTMLInputElement).value)} />
        </div>
        <div class="vm-field">
          <Label for="relatorio-ate">Até</Label>
          <Input id="relatorio-ate" type="date" value={to} onInput={(e) => setTo((e.currentTarget as HTMLInputElement).value)} />
        </div>
        <Button type="submit">Aplicar</Button>
      </div>
      <ErrorLine text={error} />
    </form>
  );
}

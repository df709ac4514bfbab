// "/investimentos": the portfolio's totals, the investments grouped by type with their result,
// quote and benchmark, the form of a new investment, the archived ones, and the quote refresh
// when the quotes are turned on.
import { useEffect, useState } from 'preact/hooks';
import { Archive, ChevronDown, Coins, Plus, RefreshCw, TrendingUp, Wallet } from 'lucide-preact';
import { type InvestmentView, investmentCommands } from '../../api/investments';
import { onlineData } from '../../api/online';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { Skeleton } from '../../components/Skeleton';
import { StatCard } from '../../components/StatCard';
import { MONEY } from '../../components/markers';
import { today } from '../../lib/dates';
import { dropEarly, startEarly } from '../../lib/early';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import { family } from '../../stores/family';
import * as investments from '../../stores/investments';
import { ALLOCATION_KEY, AllocationCard } from './AllocationCard';
import { FIRST_SPAN_MONTHS, historyKey } from './HistoryChart';
import { InvestmentForm } from './InvestmentForm';
import { InvestmentRow } from './InvestmentRow';
import { SignedPercent } from './SignedPercent';
import { ReturnsCard, returnsKey } from './ReturnsCard';
import { newInvestmentDraft, shareBp, spanStart, typeColor, typeLabel } from './investmentDraft';
import './investments.css';

export function InvestmentsPage() {
  const [failure, setFailure] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [creating, setCreating] = useState(false);
  const [archivedOpen, setArchivedOpen] = useState(false);
  const [quotesOn, setQuotesOn] = useState(false);
  useEffect(() => {
    Promise.all([investments.load(), accounts.load()]).then(
      () => setLoaded(true),
      (err) => setFailure(errorText(err)),
    );
    // The cards' reads go out right behind the list's instead of after its answer: each card
    // takes its answer when it is drawn.
    const day = today();
    const from = spanStart(day, FIRST_SPAN_MONTHS);
    const early = [returnsKey(day), historyKey(null, from, day), ALLOCATION_KEY];
    startEarly(early[0], () => investmentCommands.returns(day));
    startEarly(early[1], () => investmentCommands.history(null, from, day));
    startEarly(early[2], () => investmentCommands.allocation());
    onlineData.status().then(
      (statuses) => {
        const on = statuses.some((s) => s.feature === 'quotes' && s.enabled);
        setQuotesOn(on);
        if (on) investments.refreshQuotes().catch(() => undefined);
      },
      () => setQuotesOn(false),
    );
    return () => dropEarly(early);
  }, []);

  const overview = investments.overview.value;
  const quoting = investments.quoting.value;
  const list = overview?.investments ?? [];
  const withCodes = list.some((i) => i.active && i.quoteSymbol);
  const actions =
    quotesOn && withCodes ? (
      <div class="vm-inv-quotes">
        {investments.quotesError.value && <span class="vm-warning">{investments.quotesError.value}</span>}
        <Button
          size="sm"
          variant="outline"
          disabled={quoting}
          onClick={() => investments.refreshQuotes().catch(() => undefined)}
        >
          <RefreshCw size={15} aria-hidden="true" class={quoting ? 'vm-spin' : undefined} />
          {quoting ? 'Buscando cotações…' : 'Atualizar cotações'}
        </Button>
      </div>
    ) : undefined;

  if (failure) {
    return (
      <Page title="Investimentos">
        <ErrorLine text={failure} />
      </Page>
    );
  }
  if (!loaded || !overview) {
    return (
      <Page title="Investimentos">
        <div class="vm-inv-stats" aria-busy="true">
          {[0, 1, 2].map((n) => (
            <div class="vm-card vm-stat" key={n}>
              <Skeleton height="72px" />
            </div>
          ))}
        </div>
      </Page>
    );
  }

  const members = family.value?.members ?? [];
  const activeAccounts = (accounts.overview.value?.accounts ?? []).filter((a) => a.active);
  const active = list.filter((i) => i.active);
  const archived = list.filter((i) => !i.active);
  const dividends = active.reduce((sum, i) => sum + i.dividendsTotal, 0);
  const total = overview.total;
  const row = (i: InvestmentView) => <InvestmentRow key={i.id} investment={i} members={members} accounts={activeAccounts} />;

  return (
    <Page title="Investimentos" actions={actions}>
      <div class="vm-inv-stats">
        <StatCard
          icon={Wallet}
          label="Valor atual da carteira"
          value={<Money value={total.current} />}
          hint={
            <>
              Investido <span class={MONEY}>{formatMoney(total.invested)}</span>
            </>
          }
        />
        <StatCard
          icon={TrendingUp}
          tone={total.result < 0 ? 'expense' : 'income'}
          label="Resultado"
          value={<Money value={total.result} signed />}
          hint={formatPercentBp(total.resultPercentBp, { signed: true })}
        />
        <StatCard
          icon={Coins}
          tone="income"
          label="Proventos recebidos"
          value={<Money value={dividends} />}
          hint="Dividendos, JCP e rendimentos lançados"
        />
      </div>

      <div class="vm-inv-cards">
        <ReturnsCard list={overview} />
        <AllocationCard list={overview} />
      </div>

      <p class="vm-inv-note">
        Aplicar e resgatar podem mover o dinheiro de verdade: escolha a conta de onde ele sai ou para onde volta, e o
        lançamento aparece nela (não conta como despesa nem receita). Cadastrar, editar e atualizar o valor não mexem nas
        contas.
      </p>

      <div class="vm-inv-heading">
        <h2 class="vm-inv-heading-title">Carteira por tipo</h2>
        {!creating && (
          <Button size="sm" onClick={() => setCreating(true)}>
            <Plus size={16} aria-hidden="true" /> Novo investimento
          </Button>
        )}
      </div>
      {creating && (
        <Card>
          <CardContent class="vm-inv-new">
            <InvestmentForm
              idPrefix="investimento-novo"
              initial={newInvestmentDraft()}
              submitLabel="Cadastrar investimento"
              members={members}
              onSubmit={(input) => investments.create(input)}
              onClose={() => setCreating(false)}
            />
          </CardContent>
        </Card>
      )}
      {active.length === 0 && !creating && <p class="vm-muted">Nenhum investimento ativo. Cadastre o primeiro.</p>}
      {overview.byType.map((t) => {
        const rows = active.filter((i) => i.type === t.type);
        const label = typeLabel(t.type);
        return (
          <Card key={t.type} class="vm-inv-type" style={{ '--vm-inv-color': typeColor(t.type) }}>
            <CardHeader class="vm-inv-type-head">
              <div class="vm-inv-type-title">
                <span class="vm-inv-dot" aria-hidden="true" />
                <CardTitle>
                  {label} ({t.count})
                </CardTitle>
                <span class="vm-muted vm-inv-share">{formatPercentBp(shareBp(t.current, total.current))} da carteira</span>
              </div>
              <div class="vm-inv-type-side">
                <Money value={t.current} class="vm-inv-type-value" />
                <span class="vm-inv-type-result">
                  <Money value={t.result} signed /> (<SignedPercent bp={t.resultPercentBp} />)
                </span>
              </div>
            </CardHeader>
            {rows.length > 0 && (
              <CardContent>
                <ul class="vm-inv-list" aria-label={label}>
                  {rows.map(row)}
                </ul>
              </CardContent>
            )}
          </Card>
        );
      })}

      {archived.length > 0 && (
        <Card>
          <CardHeader>
            <button
              type="button"
              class="vm-inv-toggle"
              aria-expanded={archivedOpen}
              aria-controls="investimentos-resgatados"
              onClick={() => setArchivedOpen(!archivedOpen)}
            >
              <CardTitle class="vm-title-icon">
                <Archive size={18} aria-hidden="true" /> Resgatados ({archived.length})
              </CardTitle>
              <ChevronDown size={18} aria-hidden="true" class={archivedOpen ? 'vm-chevron vm-chevron-open' : 'vm-chevron'} />
            </button>
            <CardDescription>Arquivados: não entram nos totais nem no patrimônio.</CardDescription>
          </CardHeader>
          {archivedOpen && (
            <CardContent id="investimentos-resgatados">
              <ul class="vm-inv-list" aria-label="Resgatados">
                {archived.map(row)}
              </ul>
            </CardContent>
          )}
        </Card>
      )}
    </Page>
  );
}

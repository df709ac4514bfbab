// One investment in a list: what it is, its result, quote and benchmark, its value and its
// actions. Editing, updating the value, a movement and the questions replace the row's actions;
// the movement and dividend panels stay open across those states.
import { useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import {
  Archive,
  ArchiveRestore,
  ArrowDownToLine,
  ArrowUpFromLine,
  Coins,
  History,
  LineChart,
  Pencil,
  RefreshCw,
  Trash2,
} from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { InvestmentView } from '../../api/investments';
import { Button } from '../../components/Button';
import { DeleteQuestion } from '../../components/DeleteQuestion';
import { ErrorLine } from '../../components/ErrorLine';
import { Input } from '../../components/Field';
import { Money } from '../../components/Money';
import { MONEY, familyOnly, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatBpNumber, formatMoney, formatPercentBp, formatQuantity, parseMoney } from '../../lib/format';
import * as investments from '../../stores/investments';
import { DividendsPanel } from './DividendsPanel';
import { InvestmentForm } from './InvestmentForm';
import { MovementForm } from './MovementForm';
import { MovementsPanel } from './MovementsPanel';
import { SignedPercent } from './SignedPercent';
import { EvolutionPanel } from './ReturnsCard';
import { CURRENT_MESSAGE, investmentDraftFrom, quoteWhen, typeLabel } from './investmentDraft';

type RowState = 'viewing' | 'editing' | 'value' | 'deposit' | 'redeem' | 'deleting' | 'rebuilding';

interface InvestmentRowProps {
  investment: InvestmentView;
  members: { userId: string; name: string }[];
  accounts: AccountView[];
}


function QuoteLine({ i }: { i: InvestmentView }) {
  if (!i.quoteSymbol) return null;
  if (!i.quote) return <p class="vm-inv-line vm-muted">Cotação {i.quoteSymbol}: ainda não buscada.</p>;
  const change = i.quote.changeBp;
  let changeNode: ComponentChildren = null;
  if (change !== null) {
    const x = `${formatBpNumber(Math.abs(change))}%`;
    changeNode =
      change > 0 ? (
        <span class="vm-income"> ▲ {x}</span>
      ) : change < 0 ? (
        <span class="vm-expense"> ▼ {x}</span>
      ) : (
        <span> • {x}</span>
      );
  }
  return (
    <p class="vm-inv-line vm-muted">
      {i.quoteSymbol} <span class={MONEY}>{formatMoney(i.quote.price)}</span>
      {changeNode} {quoteWhen(i.quote.fetchedAt)}
    </p>
  );
}

function BenchmarkLine({ i }: { i: InvestmentView }) {
  const b = i.benchmark;
  if (!b || (i.percentOfCdiBp === null && i.realGainBp === null)) return null;
  const parts: ComponentChildren[] = [];
  if (i.percentOfCdiBp !== null)
    parts.push(
      <span key="cdi">
        <span class={i.percentOfCdiBp >= 10000 ? 'vm-income' : undefined}>{formatPercentBp(i.percentOfCdiBp)} do CDI</span>
        {b.cdiBp !== null && ` (CDI ${formatPercentBp(b.cdiBp)})`}
      </span>,
    );
  if (i.realGainBp !== null)
    parts.push(
      <span key="real">
        ganho real <SignedPercent bp={i.realGainBp} />
        {b.ipcaBp !== null && ` (IPCA ${formatPercentBp(b.ipcaBp)})`}
      </span>,
    );
  parts.push(<span key="from">desde {formatDate(b.from)}</span>);
  return (
    <p class="vm-inv-line vm-muted">
      {parts.map((p, n) => (
        <>
          {n > 0 ? ' · ' : ''}
          {p}
        </>
      ))}
    </p>
  );
}

export function InvestmentRow({ investment: i, members, accounts }: InvestmentRowProps) {
  const [state, setState] = useState<RowState>('viewing');
  const [value, setValue] = useState('');
  const [movements, setMovements] = useState(false);
  const [dividends, setDividends] = useState(false);
  const [evolution, setEvolution] = useState(false);
  const action = useAction();
  const go = (next: RowState) => {
    action.clear();
    setState(next);
  };
  const view = () => go('viewing');

  const responsible = members.find((m) => m.userId === i.responsibleUserId)?.name ?? null;
  const parts: { key: string; text: string; family?: boolean }[] = [{ key: 'type', text: typeLabel(i.type) }];
  if (i.institution) parts.push({ key: 'institution', text: i.institution });
  if (i.quantityE8 !== null) parts.push({ key: 'quantity', text: `${formatQuantity(i.quantityE8)} un.` });
  if (i.averagePrice !== null) parts.push({ key: 'price', text: `PM ${formatMoney(i.averagePrice)}` });
  if (i.applicationDate) parts.push({ key: 'date', text: `aplicado em ${formatDate(i.applicationDate)}` });
  if (i.indexer) {
    const percent = formatBpNumber(i.indexerPercentBp ?? 10000);
    parts.push({ key: 'indexer', text: i.indexer === 'cdi' ? `rende ${percent}% do CDI` : `rende ${percent}% da Selic` });
    if (i.accruedUntil) parts.push({ key: 'accrued', text: `atualizado até ${formatDate(i.accruedUntil)}` });
  }
  if (responsible) parts.push({ key: 'who', text: `Responsável: ${responsible}`, family: true });

  const actionsShown = state === 'viewing';

  async function saveValue(e: Event) {
    e.preventDefault();
    const amount = parseMoney(value);
    if (amount === undefined || amount < 0) {
      action.fail(CURRENT_MESSAGE);
      return;
    }
    if (await action.run(() => investments.updateValue(i.id, amount))) setState('viewing');
  }

  if (state === 'editing') {
    return (
      <li class="vm-inv-row">
        <InvestmentForm
          idPrefix={`investimento-${i.id}`}
          initial={investmentDraftFrom(i)}
          submitLabel="Salvar"
          members={members}
          onSubmit={(input) => investments.update(i.id, input)}
          onClose={view}
        />
      </li>
    );
  }

  return (
    <li class="vm-inv-row">
      <div class="vm-inv-head">
        <div class="vm-inv-main">
          <p class={i.active ? 'vm-inv-name' : 'vm-inv-name vm-muted'}>{i.name}</p>
          <p class="vm-inv-line vm-muted">
            {parts.map((p, n) => (
              <span key={p.key} {...(p.family ? familyOnly : {})}>
                {n > 0 ? ' · ' : ''}
                {p.text}
              </span>
            ))}
          </p>
          <p class="vm-inv-line vm-muted">
            Investido <span class={MONEY}>{formatMoney(i.investedAmount)}</span> · resultado{' '}
            <Money value={i.result} signed /> (<SignedPercent bp={i.resultPercentBp} />)
            {i.dividendsTotal > 0 && (
              <>
                {' · com proventos '}
                <Money value={i.resultWithDividends} signed /> (<SignedPercent bp={i.resultWithDividendsBp} />)
              </>
            )}
          </p>
          <QuoteLine i={i} />
          <BenchmarkLine i={i} />
        </div>
        <div class="vm-inv-side">
          {state === 'value' ? (
            <form class="vm-inv-value-form" onSubmit={saveValue} noValidate>
              <label class="vm-sr-only" for={`valor-${i.id}`}>
                Valor atual de {i.name}
              </label>
              <Input
                id={`valor-${i.id}`}
                inputMode="decimal"
                value={value}
                onInput={(e) => setValue(e.currentTarget.value)}
                autoFocus
              />
              <Button size="sm" type="submit" disabled={action.busy}>
                Salvar
              </Button>
              <Button size="sm" variant="outline" onClick={view}>
                Cancelar
              </Button>
            </form>
          ) : (
            <Money value={i.currentValue} class="vm-inv-value" />
          )}
        </div>
      </div>
      {i.active && i.indexValue !== null && (
        <div class="vm-inv-index">
          {state === 'rebuilding' ? (
            <div role="group" aria-label="Recalcular pelo índice" class="vm-inv-actions">
              <span>
                Trocar <span class={MONEY}>{formatMoney(i.currentValue)}</span> por{' '}
                <span class={MONEY}>{formatMoney(i.indexValue)}</span>? Correções feitas à mão deixam de valer.
              </span>
              <Button
                size="sm"
                disabled={action.busy}
                onClick={async () => {
                  if (await action.run(() => investments.rebuildFromIndex(i.id))) setState('viewing');
                }}
              >
                Recalcular
              </Button>
              <Button size="sm" variant="outline" onClick={view}>
                Cancelar
              </Button>
            </div>
          ) : (
            <p>
              Pelo {i.indexer === 'selic' ? 'Selic' : 'CDI'} desde a aplicação, cada aporte rendendo desde o próprio dia, o
              valor seria <span class={MONEY}>{formatMoney(i.indexValue)}</span>.{' '}
              <button type="button" class="vm-link" onClick={() => go('rebuilding')}>
                Recalcular pelo índice
              </button>
            </p>
          )}
        </div>
      )}
      {state === 'deleting' && (
        <DeleteQuestion
          name={i.name}
          class="vm-inv-actions"
          questionClass="vm-inv-question"
          action={action}
          remove={() => investments.remove(i.id)}
          onDone={() => setState('viewing')}
          onCancel={view}
        >
          Excluir {i.name} de vez?
        </DeleteQuestion>
      )}
      {actionsShown && (
        <div class="vm-inv-actions">
          {i.active && (
            <>
              <Button size="sm" variant="ghost" onClick={() => go('deposit')} title="Aplicar" aria-label="Aplicar">
                <ArrowDownToLine size={15} aria-hidden="true" />
                Aplicar
              </Button>
              <Button
                size="sm"
                variant="ghost"
                disabled={i.currentValue <= 0}
                onClick={() => go('redeem')}
                title="Resgatar"
                aria-label="Resgatar"
              >
                <ArrowUpFromLine size={15} aria-hidden="true" />
                Resgatar
              </Button>
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  setValue(formatMoney(i.currentValue, { symbol: false }));
                  go('value');
                }}
                title="Atualizar valor"
                aria-label="Atualizar valor"
              >
                <RefreshCw size={15} aria-hidden="true" />
                Atualizar valor
              </Button>
              <Button
                size="sm"
                variant="ghost"
                aria-expanded={dividends}
                onClick={() => setDividends(!dividends)}
                title="Proventos (dividendos, JCP, rendimentos)"
                aria-label="Proventos"
              >
                <Coins size={15} aria-hidden="true" />
                Proventos
              </Button>
            </>
          )}
          <Button
            size="sm"
            variant="ghost"
            aria-expanded={evolution}
            onClick={() => setEvolution(!evolution)}
            title="Evolução e rentabilidade"
            aria-label="Evolução e rentabilidade"
          >
            <LineChart size={15} aria-hidden="true" />
            Evolução e rentabilidade
          </Button>
          <Button
            size="sm"
            variant="ghost"
            aria-expanded={movements}
            onClick={() => setMovements(!movements)}
            title="Aplicações e resgates"
            aria-label="Aplicações e resgates"
          >
            <History size={15} aria-hidden="true" />
            Aplicações e resgates
          </Button>
          <Button size="sm" variant="ghost" onClick={() => go('editing')} title="Editar" aria-label="Editar">
            <Pencil size={15} aria-hidden="true" />
            Editar
          </Button>
          {i.active ? (
            <Button
              size="sm"
              variant="ghost"
              disabled={action.busy}
              onClick={() => action.run(() => investments.archive(i.id))}
              title="Arquivar (resgate total)"
              aria-label="Arquivar"
            >
              <Archive size={15} aria-hidden="true" />
              Arquivar
            </Button>
          ) : (
            <Button
              size="sm"
              variant="ghost"
              disabled={action.busy}
              onClick={() => action.run(() => investments.reactivate(i.id))}
              title="Reativar"
              aria-label="Reativar"
            >
              <ArchiveRestore size={15} aria-hidden="true" />
              Reativar
            </Button>
          )}
          <Button
            size="sm"
            variant="ghost"
            onClick={() => go('deleting')}
            title="Excluir"
            aria-label="Excluir"
            {...ownerOnly}
          >
            <Trash2 size={15} aria-hidden="true" />
            Excluir
          </Button>
        </div>
      )}
      <ErrorLine text={action.error} />
      {(state === 'deposit' || state === 'redeem') && (
        <MovementForm key={state} investment={i} kind={state} accounts={accounts} onClose={view} />
      )}
      {evolution && <EvolutionPanel id={i.id} name={i.name} reloadKey={`${i.currentValue}/${i.investedAmount}`} />}
      {movements && <MovementsPanel investment={i} />}
      {dividends && i.active && <DividendsPanel investment={i} accounts={accounts} />}
    </li>
  );
}

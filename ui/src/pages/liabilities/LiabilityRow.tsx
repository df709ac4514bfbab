// One debt in a list: what it is, its balance and progress, and its actions. Editing, paying and
// the two questions (settle, delete) replace the row's actions; the payment history and the
// schedule are panels that stay open across those states.
import { useState } from 'preact/hooks';
import {
  Archive,
  ArchiveRestore,
  CalendarDays,
  CheckCircle2,
  HandCoins,
  History,
  Pencil,
  Table2,
  Trash2,
} from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { CategoryChoice, LiabilityView } from '../../api/liabilities';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { MONEY, familyOnly, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatMoney, formatPercentBp, progressPercent } from '../../lib/format';
import * as liabilities from '../../stores/liabilities';
import { LiabilityForm } from './LiabilityForm';
import { PaymentForm } from './PaymentForm';
import { PaymentHistory } from './PaymentHistory';
import { PayoffCalculator } from './PayoffCalculator';
import { SchedulePanel } from './SchedulePanel';
import { fullyPaid, liabilityDraftFrom, rateText, systemLabel, typeLabel } from './liabilityDraft';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

type RowState = 'viewing' | 'editing' | 'paying' | 'settling' | 'deleting';

interface LiabilityRowProps {
  liability: LiabilityView;
  members: { userId: string; name: string }[];
  accounts: AccountView[];
  categories: CategoryChoice[];
}

function Progress({ label, bp }: { label: string; bp: number | null }) {
  if (bp === null) return null;
  return (
    <div class="vm-debt-progress">
      <div class="vm-debt-progress-line">
        <span>{label}</span>
        <span>{formatPercentBp(bp)}</span>
      </div>
      <div class="vm-debt-bar" aria-hidden="true">
        <span style={{ width: `${progressPercent(bp)}%` }} />
      </div>
    </div>
  );
}

export function LiabilityRow({ liability: l, members, accounts, categories }: LiabilityRowProps) {
  const [state, setState] = useState<RowState>('viewing');
  const [history, setHistory] = useState(false);
  const [schedule, setSchedule] = useState(false);
  const action = useAction();
  const view = () => setState('viewing');
  const ask = (next: RowState) => {
    action.clear();
    setState(next);
  };

  const responsible = members.find((m) => m.userId === l.responsibleUserId)?.name ?? null;
  const parts: { key: string; node: preact.ComponentChildren; family?: boolean }[] = [];
  parts.push({ key: 'type', node: typeLabel(l.type) });
  parts.push({
    key: 'count',
    node:
      l.totalInstallments !== null ? `${l.paidInstallments}/${l.totalInstallments} parcelas` : `${l.paidInstallments} parcelas pagas`,
  });
  const rate = rateText(l);
  if (rate) parts.push({ key: 'rate', node: rate });
  const system = systemLabel(l.amortization);
  if (system) parts.push({ key: 'system', node: system });
  if (l.nextInstallment)
    parts.push({
      key: 'next',
      node: (
        <>
          próxima parcela <span class={MONEY}>{formatMoney(l.nextInstallment.payment)}</span>
        </>
      ),
    });
  if (responsible) parts.push({ key: 'who', node: `Responsável: ${responsible}`, family: true });

  const withBalance = l.active && l.currentBalance > 0;
  const canPay = withBalance && !fullyPaid(l) && state !== 'paying';
  const scheduleLabel = l.amortization === 'none' ? 'Simular antecipação' : 'Tabela e amortização extra';

  return (
    <li class="vm-debt-row">
      {state === 'editing' ? (
        <LiabilityForm
          idPrefix={`divida-${l.id}`}
          initial={liabilityDraftFrom(l)}
          submitLabel="Salvar"
          members={members}
          onSubmit={(input) => liabilities.update(l.id, input)}
          onClose={view}
        />
      ) : (
        <>
          <div class="vm-debt-head">
            <div class="vm-debt-main">
              <p class={l.active ? 'vm-debt-name' : 'vm-debt-name vm-muted'}>{l.name}</p>
              <p class="vm-debt-line vm-muted">
                {parts.map((p, i) => (
                  <span key={p.key} {...(p.family ? familyOnly : {})}>
                    {i > 0 ? ' · ' : ''}
                    {p.node}
                  </span>
                ))}
              </p>
              <p class="vm-debt-line vm-muted">
                Original <span class={MONEY}>{formatMoney(l.originalAmount)}</span>
                {l.nextDueDate && (
                  <>
                    {' · '}
                    <CalendarDays size={13} aria-hidden="true" class="vm-debt-icon" />
                    {' próximo vencimento '}
                    {formatDate(l.nextDueDate)}
                  </>
                )}
              </p>
            </div>
            <div class="vm-debt-side">
              <Money value={l.currentBalance} class="vm-debt-balance" />
              <span class="vm-debt-caption vm-muted">saldo devedor</span>
            </div>
          </div>
          <Progress label="Parcelas pagas" bp={l.progressInstallmentsBp} />
          <Progress label="Valor já amortizado" bp={l.progressAmountBp} />
          {state === 'settling' || state === 'deleting' ? (
            <OpenedQuestion
              class="vm-debt-actions"
              role="group"
              aria-label={state === 'settling' ? `Quitar ${l.name}?` : `Excluir ${l.name}?`}
            >
              <span class="vm-debt-question">
                {state === 'settling'
                  ? `Quitar ${l.name}? O saldo vai a zero e ela é arquivada.`
                  : `Excluir ${l.name} de vez?`}
              </span>
              <Button
                size="sm"
                class={state === 'deleting' ? 'vm-btn-danger' : undefined}
                disabled={action.busy}
                onClick={async () => {
                  const run = state === 'settling' ? liabilities.settle : liabilities.remove;
                  if (await action.run(() => run(l.id))) view();
                }}
              >
                {state === 'settling' ? 'Quitar' : 'Excluir'}
              </Button>
              <Button class={WAY_BACK} size="sm" variant="outline" onClick={view}>
                Cancelar
              </Button>
            </OpenedQuestion>
          ) : (
            <div class="vm-debt-actions">
              {canPay && (
                <Button size="sm" onClick={() => ask('paying')}>
                  <HandCoins size={15} aria-hidden="true" />
                  Registrar pagamento
                </Button>
              )}
              <Button size="sm" variant="ghost" aria-expanded={history} onClick={() => setHistory(!history)}>
                <History size={15} aria-hidden="true" />
                Histórico de pagamentos
              </Button>
              {withBalance && (
                <Button size="sm" variant="ghost" aria-expanded={schedule} onClick={() => setSchedule(!schedule)}>
                  <Table2 size={15} aria-hidden="true" />
                  {scheduleLabel}
                </Button>
              )}
              <Button size="sm" variant="ghost" onClick={() => ask('editing')} aria-label={`Editar ${l.name}`}>
                <Pencil size={15} aria-hidden="true" />
                Editar
              </Button>
              {l.active && (
                <Button size="sm" variant="ghost" onClick={() => ask('settling')}>
                  <CheckCircle2 size={15} aria-hidden="true" />
                  Quitar
                </Button>
              )}
              {l.active ? (
                <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => liabilities.archive(l.id))}>
                  <Archive size={15} aria-hidden="true" />
                  Arquivar
                </Button>
              ) : (
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={action.busy}
                  onClick={() => action.run(() => liabilities.reactivate(l.id))}
                >
                  <ArchiveRestore size={15} aria-hidden="true" />
                  Reativar
                </Button>
              )}
              <Button size="sm" variant="ghost" onClick={() => ask('deleting')} {...ownerOnly}>
                <Trash2 size={15} aria-hidden="true" />
                Excluir
              </Button>
            </div>
          )}
          <ErrorLine text={action.error} />
        </>
      )}
      {state === 'paying' && <PaymentForm liability={l} accounts={accounts} categories={categories} onClose={view} />}
      {history && <PaymentHistory liability={l} />}
      {schedule &&
        withBalance &&
        (l.amortization === 'none' ? (
          <PayoffCalculator liability={l} />
        ) : (
          <SchedulePanel liability={l} accounts={accounts} categories={categories} />
        ))}
    </li>
  );
}

// One goal in a list: its ring, name, details, actions, bar and status sentence. Editing, the
// movements and the delete question replace the row's view one at a time; the history is a panel
// that stays open across them.
import { useState } from 'preact/hooks';
import { Archive, ArchiveRestore, History, Minus, Pencil, Plus, Trash2 } from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { GoalView } from '../../api/goals';
import { Button } from '../../components/Button';
import { DeleteQuestion } from '../../components/DeleteQuestion';
import { ErrorLine } from '../../components/ErrorLine';
import { ProgressRing } from '../../components/charts';
import { MONEY, familyOnly, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney } from '../../lib/format';
import * as goals from '../../stores/goals';
import { GoalForm } from './GoalForm';
import { GoalHistory } from './GoalHistory';
import { MovementForm } from './MovementForm';
import { detailParts, goalDraftFrom, ringText, ringTone, statusSentence } from './goalDraft';

type RowState = 'viewing' | 'editing' | 'deposit' | 'withdraw' | 'deleting';

interface GoalRowProps {
  goal: GoalView;
  members: { userId: string; name: string }[];
  accounts: AccountView[];
}

const SENTENCE_CLASS = { income: 'vm-income', expense: 'vm-expense vm-goal-strong', muted: 'vm-muted' } as const;

export function GoalRow({ goal: g, members, accounts }: GoalRowProps) {
  const [state, setState] = useState<RowState>('viewing');
  const [history, setHistory] = useState(false);
  const action = useAction();
  const to = (next: RowState) => {
    action.clear();
    setState(next);
  };
  const view = () => to('viewing');

  const tone = ringTone(g);
  const sentence = statusSentence(g);
  const parts = detailParts(g);
  const moves = g.active && g.accountId === null;
  const bar = Math.min(100, Math.max(0, g.progressPercent));
  const accountChoices =
    g.accountId !== null && !accounts.some((a) => a.id === g.accountId)
      ? [...accounts, { id: g.accountId, name: g.accountName ?? '' }]
      : accounts;

  return (
    <li class="vm-goal-row">
      {state === 'editing' ? (
        <GoalForm
          idPrefix={`meta-${g.id}`}
          initial={goalDraftFrom(g)}
          submitLabel="Salvar"
          members={members}
          accounts={accountChoices}
          onSubmit={(input) => goals.update(g.id, input)}
          onClose={view}
        />
      ) : (
        <>
          <div class="vm-goal-head">
            <ProgressRing percent={g.progressPercent} size={48} tone={tone}>
              {ringText(g.progressPercent)}
            </ProgressRing>
            <div class="vm-goal-main">
              <p class={g.active ? 'vm-goal-name' : 'vm-goal-name vm-muted'}>{g.name}</p>
              {parts.length > 0 && (
                <p class="vm-goal-line vm-muted">
                  {parts.map((p, i) => (
                    <span key={p.key} {...(p.family ? familyOnly : {})}>
                      {i > 0 ? ' · ' : ''}
                      {p.text}
                    </span>
                  ))}
                </p>
              )}
            </div>
            {state === 'deleting' ? (
              <DeleteQuestion
                name={g.name}
                class="vm-goal-actions"
                questionClass="vm-goal-question"
                action={action}
                remove={() => goals.remove(g.id)}
                onDone={view}
                onCancel={view}
              >
                Excluir {g.name}?
              </DeleteQuestion>
            ) : (
              <div class="vm-goal-actions">
                {moves && (
                  <>
                    <Button size="sm" onClick={() => to('deposit')} aria-label={`Aportar em ${g.name}`}>
                      <Plus size={15} aria-hidden="true" />
                      Aportar
                    </Button>
                    <Button
                      size="sm"
                      variant="outline"
                      disabled={g.currentAmount <= 0}
                      onClick={() => to('withdraw')}
                      aria-label={`Retirar de ${g.name}`}
                    >
                      <Minus size={15} aria-hidden="true" />
                      Retirar
                    </Button>
                  </>
                )}
                <Button size="sm" variant="ghost" aria-expanded={history} onClick={() => setHistory(!history)}>
                  <History size={15} aria-hidden="true" />
                  Histórico
                </Button>
                <Button size="sm" variant="ghost" onClick={() => to('editing')} aria-label={`Editar ${g.name}`}>
                  <Pencil size={15} aria-hidden="true" />
                  Editar
                </Button>
                {g.active ? (
                  <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => goals.archive(g.id))}>
                    <Archive size={15} aria-hidden="true" />
                    Arquivar
                  </Button>
                ) : (
                  <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => goals.reactivate(g.id))}>
                    <ArchiveRestore size={15} aria-hidden="true" />
                    Reativar
                  </Button>
                )}
                {!g.hasMovements && (
                  <Button size="sm" variant="ghost" onClick={() => to('deleting')} {...ownerOnly}>
                    <Trash2 size={15} aria-hidden="true" />
                    Excluir
                  </Button>
                )}
              </div>
            )}
          </div>
          <div class="vm-goal-progress">
            <div
              class={`vm-goal-bar vm-goal-bar-${tone}`}
              role="progressbar"
              aria-label={`Progresso de ${g.name}`}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={bar}
            >
              <span style={{ width: `${bar}%` }} />
            </div>
            <div class="vm-goal-progress-line">
              <span>
                <span class={MONEY}>{formatMoney(g.currentAmount)}</span> de <span class={MONEY}>{formatMoney(g.targetAmount)}</span>
              </span>
              <span class={g.completed ? 'vm-income vm-goal-strong' : undefined}>{g.progressPercent}%</span>
            </div>
            {sentence && <p class={`vm-goal-sentence ${SENTENCE_CLASS[sentence.tone]}`}>{sentence.text}</p>}
          </div>
          <ErrorLine text={action.error} />
        </>
      )}
      {(state === 'deposit' || state === 'withdraw') && (
        <MovementForm goal={g} kind={state} accounts={accounts} onClose={view} />
      )}
      {history && <GoalHistory goal={g} />}
    </li>
  );
}

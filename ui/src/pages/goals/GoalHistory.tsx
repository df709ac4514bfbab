// The deposits and withdrawals of a goal, loaded when the panel opens and again whenever the
// goal's saved amount changes.
import { useEffect, useState } from 'preact/hooks';
import { type GoalMovement, type GoalView, goalCommands } from '../../api/goals';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { formatDate } from '../../lib/dates';
import { errorText } from '../../lib/text';

export function GoalHistory({ goal: g }: { goal: GoalView }) {
  const [rows, setRows] = useState<GoalMovement[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setFailure(null);
    goalCommands.history(g.id).then(
      (answer) => current && setRows(answer),
      (err) => current && setFailure(errorText(err)),
    );
    return () => {
      current = false;
    };
  }, [g.id, g.currentAmount]);

  return (
    <section class="vm-goal-panel" aria-label={`Histórico de ${g.name}`}>
      {failure ? (
        <ErrorLine text={failure} />
      ) : rows === null ? (
        <Loader variant="compact" />
      ) : rows.length === 0 ? (
        <p class="vm-muted">Nenhum aporte ou retirada ainda.</p>
      ) : (
        <ul class="vm-goal-history">
          {rows.map((m) => (
            <li key={m.id}>
              <span class="vm-muted">{formatDate(m.date)}</span>
              <span class="vm-goal-history-kind">
                {m.kind === 'deposit' ? 'Aporte' : 'Retirada'}
                {m.fromAccountName && m.toAccountName ? ` · ${m.fromAccountName} → ${m.toAccountName}` : ''}
              </span>
              <Money value={m.kind === 'deposit' ? m.amount : -m.amount} signed />
              <span class="vm-muted">
                saldo <Money value={m.balanceAfter} />
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

// One recurring rule in the list: what it is, its schedule and next dates, its amount and the
// actions. Ending and deleting ask first, inside the row; a refusal shows under it.
import { useState } from 'preact/hooks';
import { CircleStop, Pause, Pencil, Play, Trash2 } from 'lucide-preact';
import type { RecurringItem } from '../../api/recurring';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney } from '../../lib/format';
import { STATUS_LABELS } from '../../lib/schedule';
import * as recurring from '../../stores/recurring';
import { deleteQuestion, endQuestion, nextLine, rowParts } from './ruleDraft';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

type Asking = 'none' | 'end' | 'delete';

export function RuleRow({ item, onEdit }: { item: RecurringItem; onEdit: () => void }) {
  const [asking, setAsking] = useState<Asking>('none');
  const action = useAction();
  const ask = (next: Asking) => {
    action.clear();
    setAsking(next);
  };
  const run = async (operation: () => Promise<unknown>) => {
    if (await action.run(operation)) setAsking('none');
  };
  const active = item.status === 'active';

  return (
    <li class="vm-rec-row">
      <div class="vm-rec-main">
        <p class="vm-rec-name">
          <span class={active ? '' : 'vm-muted'}>{item.description}</span>
          <span class={`vm-status vm-status-${item.status}`}>{STATUS_LABELS[item.status]}</span>
        </p>
        <p class="vm-rec-line vm-muted">{rowParts(item).join(' · ')}</p>
        <p class="vm-rec-line vm-muted">{nextLine(item)}</p>
      </div>
      <div class="vm-rec-side">
        {item.type === 'expense' ? (
          <Money value={-item.amount} class="vm-rec-amount" />
        ) : item.type === 'income' ? (
          <Money value={item.amount} signed class="vm-rec-amount" />
        ) : (
          <span class={`${MONEY} vm-rec-amount`}>{formatMoney(item.amount)}</span>
        )}
        {asking !== 'none' ? (
          <OpenedQuestion class="vm-rec-actions" role="group" aria-label={asking === 'end' ? 'Encerrar' : 'Excluir'}>
            <span class="vm-rec-question">{asking === 'end' ? endQuestion(item) : deleteQuestion(item)}</span>
            {asking === 'end' ? (
              <Button size="sm" disabled={action.busy} onClick={() => run(() => recurring.end(item.id))}>
                Encerrar
              </Button>
            ) : (
              <Button size="sm" class="vm-btn-danger" disabled={action.busy} onClick={() => run(() => recurring.remove(item.id))}>
                Excluir
              </Button>
            )}
            <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => ask('none')}>
              Cancelar
            </Button>
          </OpenedQuestion>
        ) : (
          <div class="vm-rec-actions">
            <Button size="sm" variant="ghost" onClick={onEdit} aria-label={`Editar ${item.description}`}>
              <Pencil size={15} aria-hidden="true" />
              Editar
            </Button>
            {active && (
              <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => run(() => recurring.pause(item.id))}>
                <Pause size={15} aria-hidden="true" />
                Pausar
              </Button>
            )}
            {item.status === 'paused' && (
              <Button
                size="sm"
                variant="ghost"
                title="Retomar a partir de hoje"
                disabled={action.busy}
                onClick={() => run(() => recurring.resume(item.id))}
              >
                <Play size={15} aria-hidden="true" />
                Retomar
              </Button>
            )}
            {item.status !== 'ended' && !item.canDelete && (
              <Button size="sm" variant="ghost" onClick={() => ask('end')}>
                <CircleStop size={15} aria-hidden="true" />
                Encerrar
              </Button>
            )}
            {item.canDelete && (
              <Button size="sm" variant="ghost" onClick={() => ask('delete')}>
                <Trash2 size={15} aria-hidden="true" />
                Excluir
              </Button>
            )}
          </div>
        )}
      </div>
      {action.error && (
        <div class="vm-rec-error">
          <ErrorLine text={action.error} />
        </div>
      )}
    </li>
  );
}

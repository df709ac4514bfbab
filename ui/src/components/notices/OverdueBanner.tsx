// The planned entries whose date has come: how many, and a review that confirms or cancels the
// ticked ones. Closed, the notice reads only their count (there may be thousands); the review
// reads every one of them when it opens. A failure to load is only written to the console; a
// refused change shows in the review. `onSettled` lets the host page refresh its own data. The
// notice is read again after each change to entries made here, after each generation of the
// recurring entries (which may have added planned entries that are already due) and when the day
// turns.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Clock } from 'lucide-preact';
import { type TransactionView, transactionCommands } from '../../api/transactions';
import { useAction } from '../../lib/action';
import { formatDate, today } from '../../lib/dates';
import { useGrowingCount } from '../../lib/growing';
import { formatMoney } from '../../lib/format';
import { errorText } from '../../lib/text';
import { useToday } from '../../lib/useToday';
import { entriesChanged } from '../../stores/ledger';
import { lastSync } from '../../stores/recurring';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { Loader } from '../Loader';
import { MONEY } from '../markers';
import './overdue.css';

function signed(e: TransactionView): string {
  const money = formatMoney(e.type === 'expense' ? -e.amount : e.amount);
  return e.type === 'income' ? `+${money}` : money;
}

export function OverdueBanner({ onSettled }: { onSettled?: () => void }) {
  const [count, setCount] = useState(0);
  // Every overdue entry, read when the review opens; null while it is closed.
  const [entries, setEntries] = useState<TransactionView[] | null>(null);
  const [open, setOpen] = useState(false);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const action = useAction();
  // Only the answer to the latest reading is kept.
  const readings = useRef(0);
  const failed = (err: unknown) => console.error('[previstos] falha ao carregar:', errorText(err));

  // Applies the answer unless a later reading started meanwhile.
  const latest = <T,>(answer: Promise<T>, apply: (value: T) => void) => {
    const mine = ++readings.current;
    return answer.then((value) => {
      if (mine === readings.current) apply(value);
    }, failed);
  };
  const readCount = () =>
    latest(transactionCommands.overdueCount(today()), (page) => {
      setCount(page.count);
      setEntries(null);
    });
  const readAll = () =>
    latest(transactionCommands.overduePending(today()), (list) => {
      setCount(list.length);
      setEntries(list);
      setTicked(new Set(list.map((e) => e.id)));
    });
  const generated = lastSync.value;
  const changed = entriesChanged.value;
  const day = useToday();
  useEffect(() => {
    if (open) readAll();
    else readCount();
  }, [generated, changed, day]);
  const drawn = useGrowingCount(entries?.length ?? 0, 'previstos');

  if (count === 0) return null;
  const n = count;
  const all = entries !== null && ticked.size === entries.length;
  const settle = async (kind: 'confirm' | 'cancel') => {
    const ok = await action.run(() => transactionCommands.settlePending([...ticked], kind, today()));
    if (!ok) return;
    setOpen(false);
    await readCount();
    onSettled?.();
  };
  const toggle = (id: string, on: boolean) => {
    const next = new Set(ticked);
    if (on) next.add(id);
    else next.delete(id);
    setTicked(next);
  };

  return (
    <div class="vm-card vm-overdue">
      <div class="vm-overdue-head">
        <Clock size={18} class="vm-overdue-icon" aria-hidden="true" />
        <p class="vm-overdue-title">
          {n === 1 ? '1 previsto já chegou na data' : `${n} previstos já chegaram na data`} — aconteceram?
        </p>
        {open ? (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => {
              ++readings.current;
              setOpen(false);
              setEntries(null);
            }}
          >
            Fechar
          </Button>
        ) : (
          <Button
            size="sm"
            variant="outline"
            onClick={() => {
              setOpen(true);
              readAll();
            }}
          >
            Revisar
          </Button>
        )}
      </div>
      {open && entries === null && <Loader variant="compact" />}
      {open && entries !== null && (
        <div class="vm-overdue-review">
          <ul class="vm-overdue-list" aria-label="Previstos vencidos">
            {entries.slice(0, drawn).map((e) => (
              <li key={e.id}>
                <label class="vm-check vm-overdue-item">
                  <input type="checkbox" checked={ticked.has(e.id)} onChange={(ev) => toggle(e.id, (ev.currentTarget as HTMLInputElement).checked)} />
                  <span class="vm-overdue-date">{formatDate(e.date).slice(0, 5)}</span>
                  <span class="vm-overdue-text">
                    {e.description}
                    <span class="vm-muted">
                      {e.type === 'transfer' ? `${e.accountName ?? ''} → ${e.destinationAccountName ?? ''}` : e.accountName ?? ''}
                    </span>
                  </span>
                  <span class={`${MONEY} ${e.type === 'income' ? 'vm-income' : e.type === 'expense' ? 'vm-expense' : ''}`}>{signed(e)}</span>
                </label>
              </li>
            ))}
          </ul>
          <div class="vm-form-actions">
            <Button size="sm" disabled={action.busy || ticked.size === 0} onClick={() => settle('confirm')}>
              Confirmar {all ? 'todos' : ticked.size}
            </Button>
            <Button size="sm" variant="outline" disabled={action.busy || ticked.size === 0} onClick={() => settle('cancel')}>
              Não aconteceram: cancelar
            </Button>
          </div>
          <p class="vm-hint">Confirmados entram no saldo na data prevista.</p>
          <ErrorLine text={action.error} />
        </div>
      )}
    </div>
  );
}

// The planned entries whose date has come: how many, and a review that confirms or cancels the
// ticked ones. A failure to load is only written to the console; a refused change shows in the
// review. `onSettled` lets the host page refresh its own data. The count is read again after each
// generation of the recurring entries, which may have added planned entries that are already due.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Clock } from 'lucide-preact';
import { type TransactionView, transactionCommands } from '../../api/transactions';
import { useAction } from '../../lib/action';
import { formatDate, today } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { errorText } from '../../lib/text';
import { lastSync } from '../../stores/recurring';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { MONEY } from '../markers';
import './overdue.css';

function signed(e: TransactionView): string {
  const money = formatMoney(e.type === 'expense' ? -e.amount : e.amount);
  return e.type === 'income' ? `+${money}` : money;
}

export function OverdueBanner({ onSettled }: { onSettled?: () => void }) {
  const [entries, setEntries] = useState<TransactionView[]>([]);
  const [open, setOpen] = useState(false);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const action = useAction();
  // Only the answer to the latest reading is kept.
  const readings = useRef(0);

  const load = () => {
    const mine = ++readings.current;
    return transactionCommands.overduePending(today()).then(
      (list) => {
        if (mine !== readings.current) return;
        setEntries(list);
        setTicked(new Set(list.map((e) => e.id)));
      },
      (err) => console.error('[previstos] falha ao carregar:', errorText(err)),
    );
  };
  const generated = lastSync.value;
  useEffect(() => {
    load();
  }, [generated]);

  if (entries.length === 0) return null;
  const n = entries.length;
  const all = ticked.size === n;
  const settle = async (kind: 'confirm' | 'cancel') => {
    const ok = await action.run(() => transactionCommands.settlePending([...ticked], kind, today()));
    if (!ok) return;
    setOpen(false);
    await load();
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
          <Button size="sm" variant="ghost" onClick={() => setOpen(false)}>
            Fechar
          </Button>
        ) : (
          <Button size="sm" variant="outline" onClick={() => setOpen(true)}>
            Revisar
          </Button>
        )}
      </div>
      {open && (
        <div class="vm-overdue-review">
          <ul class="vm-overdue-list" aria-label="Previstos vencidos">
            {entries.map((e) => (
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

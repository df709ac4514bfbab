// The categories whose spending this month is above their usual, read when the notice is shown;
// every such category is listed, notified already or not. A failed read shows nothing.
import { useEffect, useState } from 'preact/hooks';
import { TrendingUp } from 'lucide-preact';
import { type SpendingAlert, alertCommands } from '../../api/alerts';
import { spendingKey, spendingTitle } from '../../app/notifications';
import { today } from '../../lib/dates';
import { formatPercentBp } from '../../lib/format';
import { href } from '../../lib/router';
import { STORAGE_KEYS, readStored } from '../../lib/storage';
import { Money } from '../Money';
import { Notice } from '../Notice';
import './notices.css';

export function SpendingNotice() {
  const [alerts, setAlerts] = useState<SpendingAlert[]>([]);
  useEffect(() => {
    if (readStored(STORAGE_KEYS.spendingAlerts) === '0') return;
    let live = true;
    alertCommands.spending(today()).then(
      (list) => live && setAlerts(list),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  if (alerts.length === 0) return null;
  return (
    <Notice tone="warning">
      <TrendingUp size={18} class="vm-notice-icon vm-warning" aria-hidden="true" />
      <div class="vm-notice-body">
        <p class="vm-notice-title">{spendingTitle(alerts.length)}</p>
        <ul class="vm-notice-lines">
          {alerts.map((a) => (
            <li key={spendingKey(a)}>
              <a href={href(`/relatorios?categoria=${encodeURIComponent(spendingKey(a))}`)}>{a.name}</a>:{' '}
              <Money value={a.spent} /> até agora, <span class="vm-expense">{formatPercentBp(a.aboveBp)} acima</span> do
              normal (<Money value={a.typical} /> nos últimos {a.months} meses com gasto)
            </li>
          ))}
        </ul>
      </div>
    </Notice>
  );
}

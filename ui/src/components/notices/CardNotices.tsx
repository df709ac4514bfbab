// What the card synchronisation has to say: the overdue invoices, and the invoices paid by
// automatic debit since the interface started. Nothing when there is nothing to say.
import { TriangleAlert, CircleCheck } from 'lucide-preact';
import { overdueTitle } from '../../app/notifications';
import { formatDate, referenceMonthLabel } from '../../lib/dates';
import { href } from '../../lib/router';
import { cardSync } from '../../stores/online';
import { ButtonLink } from '../Button';
import { Money } from '../Money';
import { Notice } from '../Notice';
import './notices.css';

export function CardNotices() {
  const state = cardSync.value;
  if (!state) return null;
  const { overdue, autoPaid } = state;
  return (
    <>
      {overdue.length > 0 && (
        <Notice tone="expense" alert>
          <TriangleAlert size={18} class="vm-notice-icon vm-expense" aria-hidden="true" />
          <div class="vm-notice-body">
            <p class="vm-notice-title">{overdueTitle(overdue.length)}</p>
            <ul class="vm-notice-lines">
              {overdue.map((o) => (
                <li key={o.invoiceId}>
                  {o.cardName} {referenceMonthLabel(o.referenceMonth)}: <Money value={o.total} /> — venceu em{' '}
                  <span class="vm-nowrap">{formatDate(o.dueDate)}</span>
                </li>
              ))}
            </ul>
            <p class="vm-hint">
              Se já pagou, confirme o pagamento no cartão; se o banco cobrou multa e juros, lance pela fatura.
            </p>
            <div>
              <ButtonLink size="sm" variant="outline" href={href('/cartoes')}>
                Ver cartões
              </ButtonLink>
            </div>
          </div>
        </Notice>
      )}
      {autoPaid.length > 0 && (
        <Notice tone="income">
          <CircleCheck size={18} class="vm-notice-icon vm-income" aria-hidden="true" />
          <div class="vm-notice-body">
            <ul class="vm-notice-lines">
              {autoPaid.map((p) => (
                <li key={`${p.cardId}:${p.referenceMonth}`}>
                  Débito automático: fatura {p.cardName} {referenceMonthLabel(p.referenceMonth)} paga,{' '}
                  <Money value={p.amount} />
                  {p.accountName ? ` da conta ${p.accountName}` : ''} em <span class="vm-nowrap">{formatDate(p.date)}.</span>
                </li>
              ))}
            </ul>
          </div>
        </Notice>
      )}
    </>
  );
}

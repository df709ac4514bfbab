// One invoice of the opened card: its dates, state and total, what was paid, carried and credited,
// the actions on it (pay, prepay, late fees, undo a payment) and its installments.
import { useState } from 'preact/hooks';
import { Undo2 } from 'lucide-preact';
import type { CardSummary, InvoiceSummary } from '../../api/cards';
import { Button } from '../../components/Button';
import { Card, CardContent } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { shortMonthLabel } from '../../lib/shortMonth';
import * as cards from '../../stores/cards';
import { InstallmentRow } from './InstallmentRow';
import { LateFeesForm, PaymentForm, PrepayForm } from './InvoiceForms';
import { StatusBadge } from './StatusBadge';
import { amountToPay, autoDebitAhead, creditAheadLine, isDue, isPaid, isSettled, paidLate } from './cardText';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

type Mode = 'view' | 'pay' | 'prepay' | 'fees' | 'undo';

/** The line under the title: dates, the payment and what was carried out. */
function datesLine(i: InvoiceSummary): string {
  let text = `Fecha em ${formatDate(i.closingDate)} · vence em ${formatDate(i.dueDate)}`;
  if (isPaid(i) && i.paymentDate) {
    text += ' · ';
    text += i.status === 'partially_paid' ? `${formatMoney(i.paidAmount ?? 0)} pagos` : 'paga';
    text += ` em ${formatDate(i.paymentDate)}`;
    if (i.paymentAccountName) text += ` pela conta ${i.paymentAccountName}`;
  }
  if (i.carriedOut > 0 && i.carriedToMonth) {
    const month = shortMonthLabel(i.carriedToMonth);
    text +=
      i.carriedOutParts <= 1
        ? ` · ${formatMoney(i.carriedOut)} foram para a fatura de ${month}`
        : ` · ${formatMoney(i.carriedOut)} parcelados em ${i.carriedOutParts}x a partir da fatura de ${month}`;
  }
  return text;
}

export function InvoiceCard({ card, invoice: i }: { card: CardSummary; invoice: InvoiceSummary }) {
  const [mode, setMode] = useState<Mode>('view');
  const action = useAction();
  const month = shortMonthLabel(i.referenceMonth);
  const settled = isSettled(i);
  const due = isDue(i) && !settled;
  const paid = isPaid(i);
  const to = (next: Mode) => {
    action.clear();
    setMode(next);
  };
  const refundCredits = i.credits - i.prepaid;

  return (
    <Card class="vm-invoice">
      <CardContent class="vm-invoice-body">
        <div class="vm-invoice-head">
          <div class="vm-invoice-title">
            <h2 class="vm-invoice-month">
              Fatura de {month} <StatusBadge status={i.status} settled={settled} />
            </h2>
            <p class="vm-muted vm-invoice-line">{datesLine(i)}</p>
            {i.prepaid > 0 && <p class="vm-income vm-invoice-line">{`Adiantado: ${formatMoney(i.prepaid)} (já abatido)`}</p>}
            {refundCredits > 0 && <p class="vm-income vm-invoice-line">{`Créditos de estorno: ${formatMoney(refundCredits)} (já abatidos)`}</p>}
            {i.credits > 0 && i.total < 0 && <p class="vm-income vm-invoice-line">Saldo a favor: vai para a próxima fatura ao fechar.</p>}
            {creditAheadLine(i) && <p class="vm-income vm-invoice-line">{creditAheadLine(i)}</p>}
            {due && i.pendingPayment && (
              <p class="vm-muted vm-invoice-line">
                {`Pagamento previsto na conta ${i.pendingPayment.accountName ?? 'de pagamento'} em ${formatDate(i.pendingPayment.date)}`}
                {autoDebitAhead(i, card) && ' — débito automático no vencimento'}
              </p>
            )}
          </div>
          <div class="vm-invoice-side">
            <span class={i.total < 0 ? `${MONEY} vm-invoice-total vm-expense` : `${MONEY} vm-invoice-total`}>{formatMoney(amountToPay(i))}</span>
            {mode === 'view' && (
              <div class="vm-invoice-actions">
                {(i.status === 'open' || (due && i.total > 0)) && (
                  <Button size="sm" variant="outline" onClick={() => to('prepay')}>
                    Adiantar pagamento
                  </Button>
                )}
                {due && (
                  <Button size="sm" onClick={() => to('pay')}>
                    Confirmar pagamento
                  </Button>
                )}
                {(i.status === 'overdue' || paidLate(i)) && (
                  <Button size="sm" variant="outline" onClick={() => to('fees')}>
                    Multa e juros
                  </Button>
                )}
                {paid && (
                  <Button size="sm" variant="ghost" onClick={() => to('undo')}>
                    <Undo2 size={14} aria-hidden="true" /> Desfazer pagamento
                  </Button>
                )}
              </div>
            )}
            {mode === 'undo' && (
              <OpenedQuestion class="vm-invoice-actions" role="group" aria-label="Desfazer? O valor volta para a conta.">
                <span class="vm-card-question">Desfazer? O valor volta para a conta.</span>
                <Button
                  size="sm"
                  class="vm-btn-danger"
                  disabled={action.busy}
                  onClick={async () => {
                    const invoiceId = i.id;
                    if (!invoiceId) return;
                    if (await action.run(() => cards.undoPayment(invoiceId))) setMode('view');
                  }}
                >
                  Desfazer
                </Button>
                <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => to('view')}>
                  Voltar
                </Button>
              </OpenedQuestion>
            )}
          </div>
        </div>
        {mode === 'pay' && <PaymentForm card={card} invoice={i} onClose={() => to('view')} />}
        {mode === 'prepay' && <PrepayForm card={card} invoice={i} onClose={() => to('view')} />}
        {mode === 'fees' && <LateFeesForm invoice={i} onClose={() => to('view')} />}
        <ErrorLine text={action.error} />
        <ul class="vm-installments" aria-label={`Parcelas da fatura de ${month}`}>
          {i.carryoversIn.map((c) => (
            <li key={`${c.fromReferenceMonth}-${c.part}`} class="vm-installment">
              <div class="vm-installment-main">
                <p class="vm-installment-first">
                  {`Saldo da fatura de ${shortMonthLabel(c.fromReferenceMonth)}`}
                  {c.parts > 1 && ` ${c.part}/${c.parts}`}
                </p>
                <p class="vm-muted vm-installment-second">
                  {c.parts > 1 ? `Parcelamento da fatura: parte ${c.part} de ${c.parts}` : 'Rotativo: o que faltou pagar na fatura anterior'}
                </p>
              </div>
              <span class={`${MONEY} vm-installment-amount`}>{formatMoney(c.amount)}</span>
            </li>
          ))}
          {i.installments.map((p) => (
            <InstallmentRow key={p.id} installment={p} locked={paid} />
          ))}
        </ul>
        {paid && <p class="vm-hint">Fatura paga não muda: para cancelar uma compra dela, desfaça o pagamento antes.</p>}
      </CardContent>
    </Card>
  );
}

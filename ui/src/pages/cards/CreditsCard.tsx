// The refunds, discounts and prepayments of the opened card that can still be undone. The list is
// read again whenever the detail changes; a failed read shows nothing.
import { useEffect, useState } from 'preact/hooks';
import { Undo2 } from 'lucide-preact';
import { type CardCredit, type CardDetail, cardCommands } from '../../api/cards';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { shortMonthLabel } from '../../lib/shortMonth';
import * as cards from '../../stores/cards';

function creditLine(c: CardCredit): string {
  if (!c.invoiceReferenceMonth) return c.description;
  const month = shortMonthLabel(c.invoiceReferenceMonth);
  if (c.kind === 'prepayment') return `${c.description} · abate a fatura de ${month}`;
  if (c.kind === 'refund' && c.creditAmount > 0) return `${c.description} · crédito de ${formatMoney(c.creditAmount)} na fatura de ${month}`;
  return c.description;
}

export function CreditsCard({ detail }: { detail: CardDetail }) {
  const [credits, setCredits] = useState<CardCredit[]>([]);
  const action = useAction();
  const cardId = detail.card.id;
  useEffect(() => {
    let current = true;
    cardCommands.credits(cardId).then(
      (list) => current && setCredits(list),
      () => current && setCredits([]),
    );
    return () => {
      current = false;
    };
  }, [detail]);

  const shown = credits.filter((c) => c.kind === 'refund' || c.kind === 'prepayment');
  if (shown.length === 0) return null;
  const prepaid = shown.some((c) => c.kind === 'prepayment');
  return (
    <Card>
      <CardHeader>
        <CardTitle>{prepaid ? 'Estornos, descontos e adiantamentos' : 'Estornos e descontos'}</CardTitle>
        <CardDescription>
          Desfazer um estorno volta a compra e as parcelas como eram (o mais recente de cada compra primeiro); desfazer um adiantamento
          devolve o valor para a conta, enquanto a fatura não foi paga.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <ul class="vm-credits" aria-label="Créditos do cartão">
          {shown.map((c) => (
            <li key={c.id} class="vm-credit">
              <span class="vm-credit-date vm-muted">{formatDate(c.date)}</span>
              <span class="vm-credit-text">{creditLine(c)}</span>
              <span class={`${MONEY} vm-income vm-credit-amount`}>{formatMoney(c.amount === 0 ? c.creditAmount : c.amount)}</span>
              <Button
                size="sm"
                variant="ghost"
                disabled={action.busy}
                onClick={() => action.run(() => (c.kind === 'prepayment' ? cards.undoPrepayment(c.id) : cards.undoRefund(c.id)))}
              >
                <Undo2 size={14} aria-hidden="true" /> Desfazer
              </Button>
            </li>
          ))}
        </ul>
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

// One card of the list: its picture, its name and terms, the use of its limit, the current invoice
// and the one to pay. A click opens its invoices; the owner edits, archives, reactivates and
// deletes it (deleting asks first). A refusal shows under the row.
import { useState } from 'preact/hooks';
import { Archive, ArchiveRestore, Pencil, Trash2 } from 'lucide-preact';
import type { CardSummary } from '../../api/cards';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { MONEY, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { shortMonthLabel } from '../../lib/shortMonth';
import { errorText } from '../../lib/text';
import * as cards from '../../stores/cards';
import { StatusBadge } from './StatusBadge';
import { UsageBar } from './UsageBar';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

/**
 * The small picture of a card: its brand, or its name, in capitals at a readable size; the
 * picture widens to its longest word, so that words are kept whole and never shrunk.
 */
export function CardPicture({ card }: { card: CardSummary }) {
  const text = (card.brand || card.name).toLocaleUpperCase('pt-BR');
  return (
    <span class={card.active ? 'vm-card-picture' : 'vm-card-picture vm-card-picture-archived'} aria-hidden="true">
      {text}
    </span>
  );
}

/** "Instituição · Bandeira · fecha dia 25, vence dia 5 · débito automático", the parts that exist. */
export function termsLine(card: CardSummary): string {
  return [card.institution, card.brand, `fecha dia ${card.closingDay}, vence dia ${card.dueDay}`, card.autoDebit ? 'débito automático' : null]
    .filter(Boolean)
    .join(' · ');
}

export function CardRow({ card, onEdit }: { card: CardSummary; onEdit: () => void }) {
  const [asking, setAsking] = useState(false);
  const action = useAction();
  const open = () => {
    action.clear();
    cards.open(card.id).catch((err) => action.fail(errorText(err)));
  };
  const toPay = card.invoiceToPay;
  return (
    <li class="vm-card-row">
      <div class="vm-card-line">
        <CardPicture card={card} />
        <button type="button" class="vm-card-open" aria-label={`Abrir faturas de ${card.name}`} onClick={open}>
          <span class={card.active ? 'vm-card-name' : 'vm-card-name vm-muted'}>{card.name}</span>
          <span class="vm-card-terms vm-muted">{termsLine(card)}</span>
          <UsageBar card={card} />
          {card.currentInvoice && (
            <span class="vm-card-invoice">
              {`Fatura atual (${shortMonthLabel(card.currentInvoice.referenceMonth)}): `}
              <span class={MONEY}>{formatMoney(card.currentInvoice.total)}</span>
              {`, fecha em ${formatDate(card.currentInvoice.closingDate)}`}
            </span>
          )}
          {toPay && (
            <span class={toPay.status === 'overdue' ? 'vm-card-invoice vm-expense' : 'vm-card-invoice'}>
              {`A pagar: fatura de ${shortMonthLabel(toPay.referenceMonth)}, `}
              <span class={MONEY}>{formatMoney(toPay.total)}</span>
              {`, vence em ${formatDate(toPay.dueDate)} `}
              <StatusBadge status={toPay.status} />
            </span>
          )}
        </button>
        {asking ? (
          <OpenedQuestion class="vm-card-actions" role="group" aria-label={`Excluir ${card.name}?`} {...ownerOnly}>
            <span class="vm-card-question">Excluir {card.name}?</span>
            <Button
              size="sm"
              class="vm-btn-danger"
              disabled={action.busy}
              onClick={async () => {
                await action.run(() => cards.remove(card.id));
                setAsking(false);
              }}
            >
              Excluir
            </Button>
            <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => setAsking(false)}>
              Cancelar
            </Button>
          </OpenedQuestion>
        ) : (
          <div class="vm-card-actions" {...ownerOnly}>
            <Button size="sm" variant="ghost" onClick={onEdit}>
              <Pencil size={14} aria-hidden="true" /> Editar
            </Button>
            {card.active ? (
              <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => cards.archive(card.id))}>
                <Archive size={14} aria-hidden="true" /> Arquivar
              </Button>
            ) : (
              <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => cards.reactivate(card.id))}>
                <ArchiveRestore size={14} aria-hidden="true" /> Reativar
              </Button>
            )}
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                action.clear();
                setAsking(true);
              }}
            >
              <Trash2 size={14} aria-hidden="true" /> Excluir
            </Button>
          </div>
        )}
      </div>
      <ErrorLine text={action.error} />
    </li>
  );
}

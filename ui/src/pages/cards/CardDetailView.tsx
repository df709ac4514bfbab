// An opened card: its header with the new-purchase button, one card per invoice and the credits
// that can be undone. Every command answers the new detail, which replaces the one shown.
import { useState } from 'preact/hooks';
import { ChevronLeft, Plus, TriangleAlert } from 'lucide-preact';
import type { CardDetail } from '../../api/cards';
import { Button } from '../../components/Button';
import { Card, CardContent, CardHeader, CardTitle } from '../../components/Card';
import * as cards from '../../stores/cards';
import { CreditsCard } from './CreditsCard';
import { InvoiceCard } from './InvoiceCard';
import { PurchaseForm } from './PurchaseForm';
import { UsageBar } from './UsageBar';

export function CardDetailView({ detail }: { detail: CardDetail }) {
  const { card, invoices } = detail;
  const [buying, setBuying] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  return (
    <div class="vm-card-detail">
      <div>
        <Button size="sm" variant="ghost" onClick={() => cards.close()}>
          <ChevronLeft size={15} aria-hidden="true" /> Todos os cartões
        </Button>
      </div>
      <Card>
        <CardHeader class="vm-card-header-row">
          <div class="vm-card-heading">
            <CardTitle>{card.name}</CardTitle>
            <p class="vm-muted vm-card-terms">
              {`Fecha dia ${card.closingDay}, vence dia ${card.dueDay}`}
              {card.paymentAccountName && ` · paga pela conta ${card.paymentAccountName}`}
            </p>
          </div>
          {card.active && !buying && (
            <Button
              size="sm"
              onClick={() => {
                setNotice(null);
                setBuying(true);
              }}
            >
              <Plus size={16} aria-hidden="true" /> Nova compra
            </Button>
          )}
        </CardHeader>
        <CardContent class="vm-card-detail-head">
          <UsageBar card={card} />
          {!card.active && <p class="vm-muted">Cartão arquivado: não recebe compras novas.</p>}
          {notice && (
            <p class="vm-expense vm-card-notice" role="status">
              <TriangleAlert size={15} aria-hidden="true" /> {notice}
            </p>
          )}
          {buying && (
            <PurchaseForm
              card={card}
              onDone={(said) => {
                setBuying(false);
                setNotice(said);
              }}
            />
          )}
        </CardContent>
      </Card>
      {invoices.length === 0 ? (
        <Card>
          <CardContent class="vm-card-empty">
            <p class="vm-muted">Nenhuma fatura com valor ainda.</p>
          </CardContent>
        </Card>
      ) : (
        invoices.map((invoice) => <InvoiceCard key={`${invoice.referenceMonth}`} card={card} invoice={invoice} />)
      )}
      <CreditsCard detail={detail} />
    </div>
  );
}

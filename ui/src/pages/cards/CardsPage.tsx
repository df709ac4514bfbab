// "/cartoes": what is still owed on all cards, the active and the archived cards, and, once a card
// is opened, its invoices. The page always starts at the list.
import { useEffect, useState } from 'preact/hooks';
import { Archive, CreditCard, Plus, Wallet } from 'lucide-preact';
import type { CardSummary } from '../../api/cards';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { ownerOnly } from '../../components/markers';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import * as cards from '../../stores/cards';
import { loadCategories } from '../../stores/categories';
import { CardDetailView } from './CardDetailView';
import { CardForm } from './CardForm';
import { CardRow } from './CardRow';
import { cardDraftFrom, newCardDraft } from './cardText';
import '../entries/entries.css';
import './cards.css';

/** Which form is open: one at a time. */
type Open = { kind: 'none' } | { kind: 'new' } | { kind: 'edit'; id: string };

export function CardsPage() {
  const [failure, setFailure] = useState<string | null>(null);
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  useEffect(() => {
    cards.close();
    Promise.all([cards.load(), accounts.load(), loadCategories()]).catch((err) => setFailure(errorText(err)));
    return () => cards.close();
  }, []);

  const overview = cards.overview.value;
  const detail = cards.detail.value;
  if (failure || !overview) {
    return <Page title="Cartões">{failure ? <ErrorLine text={failure} /> : <Loader />}</Page>;
  }
  if (detail) {
    return (
      <Page title="Cartões">
        <CardDetailView detail={detail} />
      </Page>
    );
  }

  const close = () => setOpen({ kind: 'none' });
  const allAccounts = accounts.overview.value?.accounts ?? [];
  const row = (c: CardSummary) =>
    open.kind === 'edit' && open.id === c.id ? (
      <li key={c.id} class="vm-card-row vm-card-row-form">
        <CardForm
          idPrefix={`cartao-${c.id}`}
          initial={cardDraftFrom(c)}
          accounts={allAccounts}
          ownAccountId={c.paymentAccountId}
          submitLabel="Salvar"
          onSubmit={(input) => cards.update(c.id, input)}
          onClose={close}
        />
      </li>
    ) : (
      <CardRow key={c.id} card={c} onEdit={() => setOpen({ kind: 'edit', id: c.id })} />
    );
  const active = overview.cards.filter((c) => c.active);
  const archived = overview.cards.filter((c) => !c.active);

  return (
    <Page title="Cartões">
      <Card>
        <CardHeader>
          <CardTitle class="vm-title-icon">
            <Wallet size={18} aria-hidden="true" /> Em aberto nos cartões
          </CardTitle>
        </CardHeader>
        <CardContent>
          <p class="vm-cards-total">
            <Money value={overview.outstandingTotal} />
          </p>
          <p class="vm-hint">
            Soma das parcelas ainda não pagas, de todas as faturas. Cada compra conta como despesa na data em que foi feita; o
            pagamento da fatura só tira o dinheiro da conta.
          </p>
        </CardContent>
      </Card>

      <Card>
        <CardHeader class="vm-card-header-row">
          <CardTitle class="vm-title-icon">
            <CreditCard size={18} aria-hidden="true" /> Cartões ativos
          </CardTitle>
          {open.kind !== 'new' && (
            <Button size="sm" onClick={() => setOpen({ kind: 'new' })} {...ownerOnly}>
              <Plus size={16} aria-hidden="true" /> Novo cartão
            </Button>
          )}
        </CardHeader>
        <CardContent>
          {open.kind === 'new' && (
            <CardForm
              idPrefix="cartao-novo"
              initial={newCardDraft()}
              accounts={allAccounts}
              submitLabel="Criar cartão"
              onSubmit={(input) => cards.create(input)}
              onClose={close}
            />
          )}
          {active.length > 0 ? (
            <ul class="vm-card-list" aria-label="Cartões ativos">
              {active.map(row)}
            </ul>
          ) : (
            open.kind !== 'new' && <p class="vm-muted">Nenhum cartão ativo. Cadastre o primeiro.</p>
          )}
        </CardContent>
      </Card>

      {archived.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle class="vm-title-icon">
              <Archive size={18} aria-hidden="true" /> Arquivados
            </CardTitle>
            <CardDescription>Não recebem compras. As faturas em aberto continuam podendo ser pagas.</CardDescription>
          </CardHeader>
          <CardContent>
            <ul class="vm-card-list" aria-label="Arquivados">
              {archived.map(row)}
            </ul>
          </CardContent>
        </Card>
      )}
    </Page>
  );
}

// One entry of the list: its icon, description and badges, the line of category and account, the
// amount signed by type and the actions. Editing replaces the row with the form; cancelling asks
// first. A failed action shows under the row, which stays as it was.
import { Component } from 'preact';
import { useState } from 'preact/hooks';
import {
  ArrowDownLeft,
  ArrowLeftRight,
  ArrowUpRight,
  CalendarPlus,
  CircleCheck,
  Copy,
  CreditCard,
  LineChart,
  Paperclip,
  Pencil,
  X,
} from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { CardSummary } from '../../api/cards';
import type { Category } from '../../api/categories';
import type { TransactionView } from '../../api/transactions';
import { Button, ButtonLink } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { MONEY, familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney } from '../../lib/format';
import { href } from '../../lib/router';
import { categoryPath } from '../../stores/categories';
import * as ledger from '../../stores/ledger';
import { BoletoCopy } from './BoletoCopy';
import { EntryBadges } from './EntryBadges';
import { EntryDetails } from './EntryDetails';
import { EntryForm } from './EntryForm';
import { RuleOffer } from './RuleOffer';
import { ruleCommands } from '../../api/rules';
import { saveEdit } from './entrySubmit';
import type { EntrySubmit } from './purchaseDraft';
import { type CopyKind, IMPORT_NOTE, draftFrom, entrySign, managedElsewhere, signedAmount } from './entryDraft';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

interface EntryRowProps {
  entry: TransactionView;
  accounts: AccountView[];
  cards: CardSummary[];
  categories: Category[];
  members: { userId: string; name: string }[];
  today: string;
  onCopy: (kind: CopyKind, entry: TransactionView) => void;
  /** In selection mode, whether the entry is selected; undefined outside it. */
  picked?: boolean;
  onPick?: (id: string) => void;
}

type RowState = 'viewing' | 'editing' | 'cancelling';

function categoryText(e: TransactionView, categories: Category[]): string {
  if (e.splits.length > 0) return e.splits.map((s) => s.categoryName).join(' + ');
  const known = e.categoryId ? categories.find((c) => c.id === e.categoryId) : undefined;
  if (known) return categoryPath(known, categories);
  return e.categoryName ?? 'Sem categoria';
}

/** The second line before the responsible, the author and the notes. */
function placeText(e: TransactionView, categories: Category[]): string {
  if (e.type === 'transfer') return `${e.accountName ?? ''} → ${e.destinationAccountName ?? ''}`;
  if (e.type === 'card_payment') return `Pagamento de fatura · ${e.accountName ?? ''}`;
  if (e.type === 'investment' || e.type === 'redemption') {
    return `${e.type === 'investment' ? 'Aplicação' : 'Resgate'} · ${e.investmentName ?? ''} · ${e.accountName ?? ''}`;
  }
  const where = e.creditCardId
    ? `${e.creditCardName ?? ''}${(e.installmentCount ?? 1) > 1 ? ` em ${e.installmentCount}x` : ''}`
    : e.accountName ?? '';
  return `${categoryText(e, categories)} · ${where}`;
}

function KindIcon({ e }: { e: TransactionView }) {
  const sign = entrySign(e.type);
  const Icon =
    e.type === 'transfer'
      ? ArrowLeftRight
      : e.type === 'investment' || e.type === 'redemption'
        ? LineChart
        : e.creditCardId
          ? CreditCard
          : sign > 0
            ? ArrowDownLeft
            : ArrowUpRight;
  const tone = sign > 0 ? 'income' : sign < 0 ? 'expense' : 'neutral';
  return (
    <span class={`vm-entry-icon vm-entry-icon-${tone}`} aria-hidden="true">
      <Icon size={16} />
    </span>
  );
}

function EntryRowView({ entry: e, accounts, cards, categories, members, today, onCopy, picked, onPick }: EntryRowProps) {
  const [state, setState] = useState<RowState>('viewing');
  const [offer, setOffer] = useState(false);
  const [details, setDetails] = useState(false);
  const action = useAction();

  // Saves the edit; a new category may offer a rule: at once for an imported entry, else when
  // the same description went to that category before and no rule already sends it there.
  const save = async (submit: EntrySubmit) => {
    await saveEdit(e, submit);
    if (submit.kind !== 'transaction') return;
    const input = submit.input;
    const category = input.categoryId;
    if (!category || category === e.categoryId) return;
    if (e.notes === IMPORT_NOTE) {
      setOffer(true);
      return;
    }
    const income = input.type === 'income';
    Promise.all([ruleCommands.recategorizationCount(input.description, category), ruleCommands.suggest(input.description, income)]).then(
      ([count, suggestion]) => {
        if (count >= 2 && !(suggestion?.source === 'rule' && suggestion.categoryId === category)) setOffer(true);
      },
      () => undefined,
    );
  };
  const to = (next: RowState) => {
    action.clear();
    setState(next);
  };
  const cancelled = e.status === 'cancelled';
  const purchase = e.type === 'expense' && !!e.creditCardId;
  const sign = entrySign(e.type);

  if (state === 'editing') {
    return (
      <li class="vm-entry-row vm-entry-row-editing">
        <EntryForm
          idPrefix={`lanc-${e.id}`}
          initial={draftFrom(e, 'edit', today)}
          entry={e}
          accounts={accounts}
          cards={cards}
          categories={categories}
          members={members}
          submitLabel="Salvar"
          onSubmit={save}
          onClose={() => to('viewing')}
        />
      </li>
    );
  }

  const amountClass = cancelled ? 'vm-entry-cancelled' : sign > 0 ? 'vm-income' : sign < 0 ? 'vm-expense' : '';
  return (
    <li class={cancelled ? 'vm-entry-row vm-entry-row-cancelled' : 'vm-entry-row'}>
      <div class="vm-entry-line">
        {picked !== undefined && !cancelled && (
          <input type="checkbox" class="vm-entry-pick" aria-label={`Selecionar ${e.description}`} checked={picked} onChange={() => onPick?.(e.id)} />
        )}
        <KindIcon e={e} />
        <div class="vm-entry-main">
          <p class="vm-entry-first">
            <span class={cancelled ? 'vm-entry-desc vm-entry-cancelled' : 'vm-entry-desc'}>{e.description}</span>
            {e.status === 'pending' && <span class="vm-entry-badge vm-entry-badge-warning">Previsto</span>}
            {cancelled && <span class="vm-entry-badge">Cancelado</span>}
            <EntryBadges entry={e} />
            {e.tags.map((t) => (
              <span key={t.id} class="vm-entry-badge vm-entry-tag">
                {t.name}
              </span>
            ))}
          </p>
          <p class="vm-entry-second vm-muted">
            {placeText(e, categories)}
            {e.responsibleName && ` · ${e.responsibleName}`}
            {e.createdByName && <span {...familyOnly}>{` · por ${e.createdByName}`}</span>}
            {e.notes && ` · ${e.notes}`}
          </p>
          {e.splits.length > 0 && (
            <p class="vm-entry-second vm-muted">
              {e.splits.map((s) => `${s.categoryName} ${formatMoney(s.amount)}`).join(' · ')}
            </p>
          )}
        </div>
        <div class="vm-entry-end">
          {!cancelled && e.boletoCode && <BoletoCopy code={e.boletoCode} />}
          {!cancelled && (
            <Button
              size="icon"
              variant="ghost"
              class={details ? 'vm-entry-details-open' : undefined}
              title="Projeto, comprovantes e divisão"
              aria-label="Projeto, comprovantes e divisão"
              aria-expanded={details}
              onClick={() => setDetails(!details)}
            >
              <Paperclip size={16} aria-hidden="true" />
            </Button>
          )}
          {!cancelled && (
            <Button
              size="icon"
              variant="ghost"
              class={e.reconciled ? 'vm-entry-reconciled' : undefined}
              title={e.reconciled ? 'Conferido com o extrato (clique para desmarcar)' : 'Marcar como conferido com o extrato'}
              aria-label={e.reconciled ? 'Conferido com o extrato (clique para desmarcar)' : 'Marcar como conferido com o extrato'}
              aria-pressed={e.reconciled}
              disabled={action.busy}
              onClick={() => action.run(() => ledger.setReconciled(e.id, !e.reconciled))}
            >
              <CircleCheck size={16} aria-hidden="true" />
            </Button>
          )}
          <span class={`${MONEY} vm-entry-amount ${amountClass}`}>{signedAmount(e.type, e.amount)}</span>
          {state === 'cancelling' ? (
            <OpenedQuestion class="vm-entry-actions" role="group" aria-label="Cancelar lançamento?">
              <span class="vm-entry-question">Cancelar lançamento?</span>
              <Button
                size="sm"
                class="vm-btn-danger"
                disabled={action.busy}
                onClick={async () => {
                  if (await action.run(() => (purchase ? ledger.cancelPurchase(e.id) : ledger.cancel(e.id)))) setState('viewing');
                }}
              >
                {purchase ? 'Cancelar compra e parcelas' : 'Cancelar lançamento'}
              </Button>
              <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => to('viewing')}>
                Voltar
              </Button>
            </OpenedQuestion>
          ) : managedElsewhere(e.type) ? (
            <div class="vm-entry-actions">
              {e.type === 'card_payment' ? (
                <ButtonLink size="sm" variant="ghost" href={href('/cartoes')} title="Compras e pagamentos de fatura são editados na tela de Cartões">
                  <CreditCard size={15} aria-hidden="true" /> Cartão
                </ButtonLink>
              ) : (
                <ButtonLink size="sm" variant="ghost" href={href('/investimentos')} title="Aplicações e resgates são desfeitos na tela de Investimentos">
                  <LineChart size={15} aria-hidden="true" /> Invest.
                </ButtonLink>
              )}
            </div>
          ) : (
            <div class={cancelled ? 'vm-entry-actions vm-entry-actions-hidden' : 'vm-entry-actions'} aria-hidden={cancelled || undefined}>
              <IconAction label="Duplicar (com a data de hoje)" hidden={cancelled} onClick={() => onCopy('duplicate', e)}>
                <Copy size={15} aria-hidden="true" />
              </IconAction>
              <IconAction label="Repetir no mês que vem" hidden={cancelled} onClick={() => onCopy('repeat', e)}>
                <CalendarPlus size={15} aria-hidden="true" />
              </IconAction>
              <IconAction label="Editar" hidden={cancelled} onClick={() => to('editing')}>
                <Pencil size={15} aria-hidden="true" />
              </IconAction>
              <IconAction label="Cancelar" hidden={cancelled} onClick={() => to('cancelling')}>
                <X size={15} aria-hidden="true" />
              </IconAction>
            </div>
          )}
        </div>
      </div>
      <ErrorLine text={action.error} />
      {details && !cancelled && <EntryDetails entry={e} members={members} onChanged={ledger.load} />}
      {offer && (
        <RuleOffer
          idPrefix={`lanc-${e.id}`}
          description={e.description}
          income={e.type === 'income'}
          categoryId={e.categoryId}
          categoryName={categoryText(e, categories)}
          onClose={() => setOffer(false)}
        />
      )}
    </li>
  );
}

/**
 * A row of the list, drawn again only when one of its inputs changed: a long month grows a slice at
 * a time, and the rows already drawn are left as they are at each new slice.
 */
export class EntryRow extends Component<EntryRowProps> {
  shouldComponentUpdate(next: EntryRowProps): boolean {
    const now = this.props as unknown as Record<string, unknown>;
    const then = next as unknown as Record<string, unknown>;
    const keys = new Set([...Object.keys(now), ...Object.keys(then)]);
    for (const key of keys) if (now[key] !== then[key]) return true;
    return false;
  }

  render() {
    return <EntryRowView {...this.props} />;
  }
}

function IconAction({ label, hidden, onClick, children }: { label: string; hidden: boolean; onClick: () => void; children: preact.ComponentChildren }) {
  return (
    <Button size="icon" variant="ghost" title={label} aria-label={label} tabIndex={hidden ? -1 : undefined} disabled={hidden} onClick={onClick}>
      {children}
    </Button>
  );
}

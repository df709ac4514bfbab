// Where an entry's money comes from: an account, or, for an expense, a credit card. The edited
// entry's own account and card stay on the list even when archived.
import type { AccountView } from '../../api/accounts';
import type { CardSummary } from '../../api/cards';
import { Field, Select } from '../../components/Field';
import { cardLabel } from '../../lib/text';

interface SourceSelectProps {
  id: string;
  label: string;
  accounts: { id: string; label: string }[];
  /** The cards offered; none for an income or a transfer. */
  cards: CardSummary[];
  /** The card kept on the list even when archived (the edited purchase's own). */
  ownCardId?: string | null;
  accountId: string;
  cardId: string;
  disabled?: boolean;
  /** A choice sets either the account or the card and empties the other. */
  onChange: (choice: { accountId: string; cardId: string }) => void;
}

const CARD = 'cartao:';

/** The active accounts, plus the given ones even when archived (marked so). */
export function accountChoices(accounts: AccountView[], own: (string | null | undefined)[]): { id: string; label: string }[] {
  return accounts
    .filter((a) => a.active || own.includes(a.id))
    .map((a) => ({ id: a.id, label: a.active ? a.name : `${a.name} (arquivada)` }));
}

export function SourceSelect(props: SourceSelectProps) {
  const { id, label, accounts, cards, ownCardId, accountId, cardId, disabled, onChange } = props;
  const offered = cards.filter((c) => c.active || c.id === ownCardId);
  return (
    <Field label={label} id={id}>
      <Select
        id={id}
        value={cardId ? `${CARD}${cardId}` : accountId}
        disabled={disabled}
        onChange={(e) => {
          const value = (e.currentTarget as HTMLSelectElement).value;
          if (value.startsWith(CARD)) onChange({ accountId: '', cardId: value.slice(CARD.length) });
          else onChange({ accountId: value, cardId: '' });
        }}
      >
        <option value="">Escolha…</option>
        <optgroup label="Contas">
          {accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {a.label}
            </option>
          ))}
        </optgroup>
        {offered.length > 0 && (
          <optgroup label="Cartões de crédito">
            {offered.map((c) => (
              <option key={c.id} value={`${CARD}${c.id}`}>
                {`${cardLabel(c.name)}${c.active ? '' : ' (arquivado)'}`}
              </option>
            ))}
          </optgroup>
        )}
      </Select>
    </Field>
  );
}

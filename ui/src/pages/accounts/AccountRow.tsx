// One account in a list: what it is, whose it is, its opening and current balances, and the
// owner's actions. Deleting asks first, inside the row; a refusal shows under it.
import { useState } from 'preact/hooks';
import { Archive, ArchiveRestore, Pencil, Trash2 } from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { RecurringItem } from '../../api/recurring';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { MONEY, familyOnly, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { dayRulePhrase } from '../../lib/schedule';
import * as accounts from '../../stores/accounts';
import { benefitKindLabel, typeLabel } from './accountDraft';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

interface AccountRowProps {
  account: AccountView;
  /** The holder's name when the holder is a member of the family. */
  holder: string | null;
  /** For a benefit account, the active income rule that credits it. */
  credit?: RecurringItem;
  onEdit: () => void;
}

export function AccountRow({ account, holder, credit, onEdit }: AccountRowProps) {
  const [asking, setAsking] = useState(false);
  const action = useAction();
  const benefit = account.type === 'benefit';
  const parts: { text: string; family?: boolean }[] = [];
  if (!benefit) parts.push({ text: typeLabel(account.type) });
  if (account.institution) parts.push({ text: account.institution });
  if (holder) parts.push({ text: `Titular: ${holder}`, family: true });
  const kindLine = [benefitKindLabel(account.benefitKind), account.benefitProvider].filter(Boolean).join(' · ');

  return (
    <li class="vm-account-row">
      <div class="vm-account-main">
        <p class={account.active ? 'vm-account-name' : 'vm-account-name vm-muted'}>{account.name}</p>
        {parts.length > 0 && (
          <p class="vm-account-line vm-muted">
            {parts.map((p, i) => (
              <span key={p.text} {...(p.family ? familyOnly : {})}>
                {i > 0 ? ' · ' : ''}
                {p.text}
              </span>
            ))}
          </p>
        )}
        {benefit && (
          <p class="vm-account-line vm-muted">
            {kindLine}
            {credit && ` · crédito no ${creditDay(credit)}`}
          </p>
        )}
        {benefit && credit && credit.nextDates.length > 0 && credit.nextAmounts.length > 0 && (
          <p class="vm-account-line vm-muted">
            Próximo crédito: <span class={MONEY}>{formatMoney(credit.nextAmounts[0])}</span> em{' '}
            {formatDate(credit.nextDates[0])} · saldo depois:{' '}
            <span class={MONEY}>{formatMoney(account.currentBalance + credit.nextAmounts[0])}</span>
          </p>
        )}
        <p class="vm-account-line vm-muted">
          Saldo inicial <span class={MONEY}>{formatMoney(account.initialBalance)}</span> em{' '}
          {formatDate(account.initialBalanceDate)}
        </p>
      </div>
      <div class="vm-account-side">
        <Money value={account.currentBalance} class="vm-account-balance" />
        {asking ? (
          <OpenedQuestion class="vm-account-actions" role="group" aria-label={`Excluir ${account.name}?`}>
            <span class="vm-account-question">Excluir {account.name}?</span>
            <Button
              size="sm"
              class="vm-btn-danger"
              disabled={action.busy}
              onClick={async () => {
                if (await action.run(() => accounts.remove(account.id))) return;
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
          <div class="vm-account-actions" {...ownerOnly}>
            <Button size="sm" variant="ghost" onClick={onEdit} aria-label={`Editar ${account.name}`}>
              <Pencil size={15} aria-hidden="true" />
              Editar
            </Button>
            {account.active ? (
              <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => accounts.archive(account.id))}>
                <Archive size={15} aria-hidden="true" />
                Arquivar
              </Button>
            ) : (
              <Button
                size="sm"
                variant="ghost"
                disabled={action.busy}
                onClick={() => action.run(() => accounts.reactivate(account.id))}
              >
                <ArchiveRestore size={15} aria-hidden="true" />
                Reativar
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
              <Trash2 size={15} aria-hidden="true" />
              Excluir
            </Button>
          </div>
        )}
      </div>
      {action.error && (
        <div class="vm-account-error">
          <ErrorLine text={action.error} />
        </div>
      )}
    </li>
  );
}

/** "5º dia útil", or "dia 10" for a rule on a fixed day. */
function creditDay(rule: RecurringItem): string {
  return dayRulePhrase(rule.dayRule, rule.dayRuleN) ?? `dia ${rule.startDate.slice(8, 10)}`;
}

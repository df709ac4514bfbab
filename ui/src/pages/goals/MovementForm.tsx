// A deposit into a goal or a withdrawal from it, optionally with the real transfer between two of
// the family's accounts, which the native side records with the movement.
import { useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import type { GoalView } from '../../api/goals';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import * as goals from '../../stores/goals';
import { type MovementDraft, checkMovementDraft, chooseFrom } from './goalDraft';
import { OpenedForm } from '../../components/Opened';

interface MovementFormProps {
  goal: GoalView;
  kind: 'deposit' | 'withdraw';
  accounts: AccountView[];
  onClose: () => void;
}

export function MovementForm({ goal: g, kind, accounts, onClose }: MovementFormProps) {
  const [draft, setDraft] = useState<MovementDraft>(() => ({
    amount: '',
    date: today(),
    transfer: false,
    fromAccountId: accounts[0]?.id ?? '',
    toAccountId: accounts[1]?.id ?? '',
  }));
  const action = useAction();
  const deposit = kind === 'deposit';
  const id = (name: string) => `movimento-${g.id}-${name}`;
  const text = (key: keyof MovementDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkMovementDraft(draft);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    const run = deposit ? goals.deposit : goals.withdraw;
    if (await action.run(() => run(g.id, checked.input))) onClose();
  }

  const label = deposit ? 'Aportar' : 'Retirar';
  const ids = accounts.map((a) => a.id);
  return (
    <OpenedForm class="vm-goal-form" onSubmit={submit} noValidate aria-label={`${deposit ? 'Aporte' : 'Retirada'} em ${g.name}`}>
      <div class="vm-form-grid">
        <Field label={`Valor ${deposit ? 'do aporte' : 'da retirada'} (R$)`} id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} autoFocus />
        </Field>
        <Field label="Data" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} />
        </Field>
      </div>
      {!deposit && (
        <p class="vm-hint">
          Guardado na meta: <span class={MONEY}>{formatMoney(g.currentAmount)}</span>. A retirada não pode passar disso.
        </p>
      )}
      {accounts.length >= 2 && (
        <>
          <label class="vm-check">
            <input
              type="checkbox"
              checked={draft.transfer}
              onChange={(e) => setDraft((d) => ({ ...d, transfer: (e.currentTarget as HTMLInputElement).checked }))}
            />
            {deposit
              ? 'Transferir o dinheiro de verdade (ex.: da corrente para a poupança)'
              : 'Transferir o dinheiro de volta (ex.: da poupança para a corrente)'}
          </label>
          {draft.transfer && (
            <div class="vm-form-grid">
              <Field label="Sai da conta" id={id('from')}>
                <Select
                  id={id('from')}
                  value={draft.fromAccountId}
                  onChange={(e) => setDraft((d) => chooseFrom(d, (e.currentTarget as HTMLSelectElement).value, ids))}
                >
                  {accounts.map((a) => (
                    <option key={a.id} value={a.id}>
                      {a.name}
                    </option>
                  ))}
                </Select>
              </Field>
              <Field label="Entra na conta" id={id('to')}>
                <Select id={id('to')} value={draft.toAccountId} onChange={text('toAccountId')}>
                  {accounts
                    .filter((a) => a.id !== draft.fromAccountId)
                    .map((a) => (
                      <option key={a.id} value={a.id}>
                        {a.name}
                      </option>
                    ))}
                </Select>
              </Field>
            </div>
          )}
        </>
      )}
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {label}
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </OpenedForm>
  );
}

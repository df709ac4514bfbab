// A deposit into or a redemption from one investment, optionally moving the money from or to an
// account and changing the quantity held.
import { useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import type { InvestmentView } from '../../api/investments';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import * as investments from '../../stores/investments';
import { type MovementDraft, checkMovementDraft } from './investmentDraft';
import { OpenedForm } from '../../components/Opened';

interface MovementFormProps {
  investment: InvestmentView;
  kind: 'deposit' | 'redeem';
  accounts: AccountView[];
  onClose: () => void;
}

export function MovementForm({ investment: i, kind, accounts, onClose }: MovementFormProps) {
  const deposit = kind === 'deposit';
  const [draft, setDraft] = useState<MovementDraft>(() => ({
    amount: deposit ? '' : formatMoney(i.currentValue, { symbol: false }),
    date: today(),
    accountId: accounts[0]?.id ?? '',
    quantity: '',
  }));
  const action = useAction();
  const id = (name: string) => `movimento-${i.id}-${name}`;
  const text = (key: keyof MovementDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkMovementDraft(draft, kind);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    const run = deposit ? investments.deposit : investments.redeem;
    if (await action.run(() => run(i.id, checked.input))) onClose();
  }

  const label = deposit ? 'Aplicar' : 'Resgatar';
  return (
    <OpenedForm class="vm-inv-form" onSubmit={submit} noValidate aria-label={`${label} em ${i.name}`}>
      <p class="vm-hint">
        {deposit
          ? 'Aplicação: soma ao investido e ao valor atual. Com uma conta, o dinheiro sai dela (não é despesa).'
          : 'Resgate: tira do valor atual e a parte proporcional do investido. Com uma conta, o dinheiro entra nela (não é receita).'}
      </p>
      <div class="vm-form-grid">
        <Field label="Valor (R$)" id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} autoFocus />
        </Field>
        <Field label="Data" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} />
        </Field>
        <Field label={deposit ? 'Sai da conta' : 'Entra na conta'} id={id('account')}>
          <Select id={id('account')} value={draft.accountId} onChange={text('accountId')}>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
            <option value="">Nenhuma — só atualizar o investimento</option>
          </Select>
        </Field>
        <Field label="Cotas" id={id('quantity')} optional>
          <Input id={id('quantity')} inputMode="decimal" placeholder="ex.: 10" value={draft.quantity} onInput={text('quantity')} />
        </Field>
      </div>
      {draft.quantity.trim() !== '' && (
        <p class="vm-hint">
          {deposit
            ? 'As cotas entram e o preço médio é recalculado (investido ÷ cotas).'
            : 'As cotas saem; o preço médio do que ficou não muda.'}
        </p>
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

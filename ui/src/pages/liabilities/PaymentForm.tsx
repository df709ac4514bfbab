// The payment of one installment: how much the balance went down and, optionally, the account
// the money left, which the native side records there as an expense.
import { useState } from 'preact/hooks';
import type { CategoryChoice, LiabilityView } from '../../api/liabilities';
import type { AccountView } from '../../api/accounts';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import * as liabilities from '../../stores/liabilities';
import { PAYMENT_CATEGORY_PARTS, type PaymentDraft, checkPaymentDraft, defaultCategory } from './liabilityDraft';
import { OpenedForm } from '../../components/Opened';

interface PaymentFormProps {
  liability: LiabilityView;
  accounts: AccountView[];
  categories: CategoryChoice[];
  onClose: () => void;
}

export function PaymentForm({ liability: l, accounts, categories, onClose }: PaymentFormProps) {
  const next = l.nextInstallment;
  const [draft, setDraft] = useState<PaymentDraft>(() => ({
    reduction: next ? formatMoney(next.amortization, { symbol: false }) : '',
    date: today(),
    accountId: accounts[0]?.id ?? '',
    paidAmount: next ? formatMoney(next.payment, { symbol: false }) : '',
    categoryId: defaultCategory(categories, PAYMENT_CATEGORY_PARTS) ?? '',
  }));
  const action = useAction();
  const id = (name: string) => `pagamento-${l.id}-${name}`;
  const text = (key: keyof PaymentDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkPaymentDraft(draft);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => liabilities.registerPayment(l.id, checked.input))) onClose();
  }

  const title = `Pagamento da parcela ${l.paidInstallments + 1}${l.totalInstallments !== null ? ` de ${l.totalInstallments}` : ''}`;
  return (
    <OpenedForm class="vm-debt-form" onSubmit={submit} noValidate aria-label={title}>
      <p class="vm-debt-form-title">{title}</p>
      <div class="vm-form-grid">
        <Field label="Quanto o saldo devedor diminuiu (R$)" id={id('reduction')}>
          <MoneyInput
            id={id('reduction')}
            value={draft.reduction}
            onInput={text('reduction')}
            aria-describedby={id('reduction-hint')}
            autoFocus
          />
          <p class="vm-hint" id={id('reduction-hint')}>
            Sem juros, é o valor da parcela. Com juros, use a amortização do extrato. Saldo atual:{' '}
            <span class={MONEY}>{formatMoney(l.currentBalance)}</span>.
          </p>
        </Field>
        <Field label="Data do pagamento" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} />
        </Field>
        <Field label="Saiu da conta" id={id('account')}>
          <Select id={id('account')} value={draft.accountId} onChange={text('accountId')}>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
            <option value="">Nenhuma — só atualizar a dívida</option>
          </Select>
        </Field>
        {draft.accountId && (
          <>
            <div class="vm-field">
              <label class="vm-label" for={id('paid')}>
                Valor pago (R$)<span class="vm-optional"> (com juros)</span>
              </label>
              <MoneyInput
                id={id('paid')}
                value={draft.paidAmount}
                onInput={text('paidAmount')}
                placeholder={draft.reduction.trim() || 'igual à redução'}
              />
            </div>
            <Field label="Categoria da despesa" id={id('category')}>
              <Select id={id('category')} value={draft.categoryId} onChange={text('categoryId')}>
                <option value="">Escolha…</option>
                {categories.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </Select>
            </Field>
          </>
        )}
      </div>
      <p class="vm-hint">
        {draft.accountId
          ? 'O valor pago entra na conta como despesa, na data do pagamento. Em branco, é igual à redução do saldo.'
          : 'Sem conta, isto atualiza só a dívida. O dinheiro que saiu deve ser lançado em Lançamentos, como despesa.'}
      </p>
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          Registrar pagamento
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </OpenedForm>
  );
}

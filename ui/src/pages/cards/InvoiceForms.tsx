// The forms of an invoice: its payment (whole, in part, or the rest in installments), a payment
// ahead of time, and the fine and interest of a late invoice. Each checks what was typed before
// sending; a refusal shows under the form, which keeps the draft.
import type { CardSummary, InvoiceSummary } from '../../api/cards';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { sendChecked, useDraft } from '../../lib/form';
import { formatMoney, parseMoney } from '../../lib/format';
import * as accounts from '../../stores/accounts';
import * as cards from '../../stores/cards';
import { categories } from '../../stores/categories';
import {
  type LateFeesDraft,
  type PaymentDraft,
  type PrepayDraft,
  chargesCategory,
  checkLateFees,
  checkPayment,
  checkPrepayment,
  defaultPaymentAccount,
  expenseOptions,
  isDue,
  isPartial,
  minimumPayment,
} from './cardText';
import { OpenedForm } from '../../components/Opened';

const PLANS = Array.from({ length: 23 }, (_, i) => i + 2);

function activeAccounts() {
  return (accounts.overview.value?.accounts ?? []).filter((a) => a.active);
}

function AccountField({ id, value, onChange }: { id: string; value: string; onChange: (id: string) => void }) {
  return (
    <Field label="Conta" id={id}>
      <Select id={id} value={value} onChange={(e) => onChange((e.currentTarget as HTMLSelectElement).value)}>
        {activeAccounts().map((a) => (
          <option key={a.id} value={a.id}>
            {a.name}
          </option>
        ))}
      </Select>
    </Field>
  );
}

function CategoryField({ id, label, value, onChange }: { id: string; label: string; value: string; onChange: (id: string) => void }) {
  return (
    <Field label={label} id={id}>
      <Select id={id} value={value} onChange={(e) => onChange((e.currentTarget as HTMLSelectElement).value)}>
        <option value="">Escolha…</option>
        {expenseOptions(categories.value ?? []).map((o) => (
          <option key={o.id} value={o.id}>
            {o.label}
          </option>
        ))}
      </Select>
    </Field>
  );
}

interface InvoiceFormProps {
  card: CardSummary;
  invoice: InvoiceSummary;
  onClose: () => void;
}

export function PaymentForm({ card, invoice, onClose }: InvoiceFormProps) {
  const [draft, set] = useDraft<PaymentDraft>(() => ({
    accountId: defaultPaymentAccount(card, accounts.overview.value?.accounts ?? []),
    date: today(),
    amount: formatMoney(invoice.total, { symbol: false }),
    interest: '',
    iof: '',
    chargesCategoryId: chargesCategory(expenseOptions(categories.value ?? [])),
    plan: 1,
  }));
  const action = useAction();
  const id = (name: string) => `fatura-${invoice.referenceMonth}-${name}`;
  const total = invoice.total;
  const minimum = minimumPayment(total, card.minimumPercentBp);
  const partial = isPartial(draft, total);
  const paying = parseMoney(draft.amount) ?? 0;

  async function submit(e: Event) {
    e.preventDefault();
    const invoiceId = invoice.id;
    await sendChecked(action, checkPayment(draft, total), invoiceId ? (input) => cards.pay(invoiceId, input) : null, onClose);
  }

  return (
    <OpenedForm class="vm-card-form vm-invoice-form" onSubmit={submit} noValidate>
      <p class="vm-invoice-text">
        {'Total da fatura: '}
        <span class={MONEY}>{formatMoney(total)}</span>. O valor sai da conta; a despesa já foi contada na data de cada compra.
      </p>
      <div class="vm-form-grid">
        <div class="vm-field">
          <label class="vm-label" for={id('amount')}>
            Valor a pagar (R$)
          </label>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={(e) => set({ amount: e.currentTarget.value })} />
          {card.minimumPercentBp > 0 && minimum < total && (
            <button type="button" class="vm-entry-link" onClick={() => set({ amount: formatMoney(minimum, { symbol: false }) })}>
              Pagar o mínimo ({formatMoney(minimum)})
            </button>
          )}
        </div>
        <AccountField id={id('account')} value={draft.accountId} onChange={(accountId) => set({ accountId })} />
        <Field label="Data do pagamento" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={(e) => set({ date: e.currentTarget.value })} />
        </Field>
      </div>
      {partial && (
        <div class="vm-payment-rest">
          <Field label={`O que falta (${formatMoney(total - paying)})`} id={id('plan')}>
            <Select id={id('plan')} value={String(draft.plan)} onChange={(e) => set({ plan: Number(e.currentTarget.value) })}>
              <option value="1">Vai para a próxima fatura (rotativo)</option>
              {PLANS.map((n) => (
                <option key={n} value={String(n)}>
                  {`Parcelar a fatura em ${n}x (nas ${n} próximas faturas)`}
                </option>
              ))}
            </Select>
          </Field>
          <p class="vm-hint">
            {draft.plan >= 2
              ? 'Informe os juros totais do parcelamento (e o IOF): eles são divididos nas mesmas faturas, como despesa.'
              : 'Se o banco cobrar juros e IOF, informe aqui: eles entram na próxima fatura como despesa.'}
          </p>
          <div class="vm-form-grid">
            <Field label="Juros (R$)" id={id('interest')} optional>
              <MoneyInput id={id('interest')} value={draft.interest} onInput={(e) => set({ interest: e.currentTarget.value })} />
            </Field>
            <Field label="IOF (R$)" id={id('iof')} optional>
              <MoneyInput id={id('iof')} value={draft.iof} onInput={(e) => set({ iof: e.currentTarget.value })} />
            </Field>
            <CategoryField
              id={id('charges')}
              label="Categoria dos encargos"
              value={draft.chargesCategoryId}
              onChange={(chargesCategoryId) => set({ chargesCategoryId })}
            />
          </div>
        </div>
      )}
      <FormFooter
        action={action}
        label={
          partial && draft.plan >= 2
            ? `Pagar a entrada e parcelar em ${draft.plan}x`
            : partial
              ? 'Confirmar pagamento parcial'
              : 'Confirmar pagamento'
        }
        onClose={onClose}
      />
    </OpenedForm>
  );
}

export function PrepayForm({ card, invoice, onClose }: InvoiceFormProps) {
  const todayDate = today();
  const [draft, set] = useDraft<PrepayDraft>(() => ({
    accountId: defaultPaymentAccount(card, accounts.overview.value?.accounts ?? []),
    date: todayDate,
    amount: '',
  }));
  const action = useAction();
  const id = (name: string) => `adiantamento-${invoice.referenceMonth}-${name}`;

  async function submit(e: Event) {
    e.preventDefault();
    await sendChecked(action, checkPrepayment(draft, invoice, todayDate), (input) => cards.prepay(card.id, input), onClose);
  }

  return (
    <OpenedForm class="vm-card-form vm-invoice-form" onSubmit={submit} noValidate>
      <p class="vm-invoice-text">
        {isDue(invoice)
          ? 'Pague uma parte agora; o restante continua previsto para o vencimento.'
          : 'O valor sai da conta agora, abate esta fatura e libera o limite na hora. Se passar do total, a sobra vai para a próxima fatura.'}{' '}
        Não é despesa de novo: a despesa já foi contada em cada compra.
      </p>
      <div class="vm-form-grid">
        <Field label="Valor (R$)" id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={(e) => set({ amount: e.currentTarget.value })} autoFocus />
        </Field>
        <AccountField id={id('account')} value={draft.accountId} onChange={(accountId) => set({ accountId })} />
        <Field label="Data" id={id('date')}>
          <Input id={id('date')} type="date" max={todayDate} value={draft.date} onInput={(e) => set({ date: e.currentTarget.value })} />
        </Field>
      </div>
      <FormFooter action={action} label="Adiantar" onClose={onClose} />
    </OpenedForm>
  );
}

export function LateFeesForm({ invoice, onClose }: { invoice: InvoiceSummary; onClose: () => void }) {
  const [draft, set] = useDraft<LateFeesDraft>(() => ({
    fine: '',
    interest: '',
    date: today(),
    categoryId: chargesCategory(expenseOptions(categories.value ?? [])),
  }));
  const action = useAction();
  const id = (name: string) => `multa-${invoice.referenceMonth}-${name}`;

  async function submit(e: Event) {
    e.preventDefault();
    const invoiceId = invoice.id;
    await sendChecked(
      action,
      checkLateFees(draft),
      invoiceId ? (input) => cards.chargeLateFees(invoiceId, input) : null,
      onClose,
    );
  }

  return (
    <OpenedForm class="vm-card-form vm-invoice-form" onSubmit={submit} noValidate>
      <p class="vm-invoice-text">
        Multa e juros pelo atraso entram como uma despesa na próxima fatura do cartão (confira o valor no extrato do banco).
      </p>
      <div class="vm-form-grid">
        <Field label="Multa (R$)" id={id('fine')}>
          <MoneyInput id={id('fine')} value={draft.fine} onInput={(e) => set({ fine: e.currentTarget.value })} autoFocus />
        </Field>
        <Field label="Juros (R$)" id={id('interest')}>
          <MoneyInput id={id('interest')} value={draft.interest} onInput={(e) => set({ interest: e.currentTarget.value })} />
        </Field>
        <Field label="Data" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={(e) => set({ date: e.currentTarget.value })} />
        </Field>
        <CategoryField id={id('category')} label="Categoria" value={draft.categoryId} onChange={(categoryId) => set({ categoryId })} />
      </div>
      <FormFooter action={action} label="Lançar multa e juros" onClose={onClose} />
    </OpenedForm>
  );
}

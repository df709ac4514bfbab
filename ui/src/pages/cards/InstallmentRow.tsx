// One installment of an invoice, from which its whole purchase is edited, cancelled, refunded or
// has its last installments brought forward. On a paid invoice only the refund and the edit stay.
import { useState } from 'preact/hooks';
import { FastForward, Pencil, RotateCcw, X } from 'lucide-preact';
import type { InstallmentView } from '../../api/cards';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate, today } from '../../lib/dates';
import { sendChecked, useDraft } from '../../lib/form';
import { formatMoney } from '../../lib/format';
import * as cards from '../../stores/cards';
import { categories } from '../../stores/categories';
import { type SplitDraft, checkSplits } from '../entries/entryDraft';
import { CategoryChoice } from './CategoryChoice';
import { anticipationChoices, checkAnticipation, checkRefund, expenseOptions } from './cardText';
import { OpenedForm } from '../../components/Opened';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

type Mode = 'view' | 'edit' | 'cancel' | 'refund' | 'anticipate';

/** "date · category · responsible · #tag" and the purchase total for more than one installment. */
function detailLine(p: InstallmentView): string {
  const category = p.splits.length > 0 ? p.splits.map((s) => s.categoryName).join(' + ') : p.categoryName;
  const parts = [formatDate(p.purchaseDate), category, p.responsibleName, ...p.tags.map((t) => `#${t.name}`)].filter(Boolean);
  return `${parts.join(' · ')}${p.totalInstallments > 1 ? ` · total ${formatMoney(p.purchaseAmount)}` : ''}`;
}

export function InstallmentRow({ installment: p, locked }: { installment: InstallmentView; locked: boolean }) {
  const [mode, setMode] = useState<Mode>('view');
  const action = useAction();
  const to = (next: Mode) => {
    action.clear();
    setMode(next);
  };
  const toggle = (next: Mode) => to(mode === next ? 'view' : next);
  const remaining = p.totalInstallments - p.number;

  if (mode === 'edit') {
    return (
      <li class="vm-installment vm-installment-form">
        <PurchaseEdit installment={p} onClose={() => to('view')} />
      </li>
    );
  }
  return (
    <li class="vm-installment">
      <div class="vm-installment-line">
        <div class="vm-installment-main">
          <p class="vm-installment-first">
            {p.description} <small class="vm-muted">{p.totalInstallments === 1 ? 'à vista' : `${p.number}/${p.totalInstallments}`}</small>
          </p>
          <p class="vm-muted vm-installment-second">{detailLine(p)}</p>
        </div>
        <span class={p.amount < 0 ? `${MONEY} vm-installment-amount vm-expense` : `${MONEY} vm-installment-amount`}>{formatMoney(p.amount)}</span>
        {mode === 'cancel' ? (
          <OpenedQuestion class="vm-installment-actions" role="group" aria-label="Cancelar a compra inteira?">
            <span class="vm-card-question">{`Cancelar a compra inteira${p.totalInstallments > 1 ? ` (${p.totalInstallments} parcelas)` : ''}?`}</span>
            <Button
              size="sm"
              class="vm-btn-danger"
              disabled={action.busy}
              onClick={async () => {
                if (await action.run(() => cards.cancelPurchase(p.transactionId))) setMode('view');
              }}
            >
              Cancelar compra
            </Button>
            <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => to('view')}>
              Voltar
            </Button>
          </OpenedQuestion>
        ) : (
          <div class="vm-installment-actions">
            <Button size="icon" variant="ghost" title="Estorno / devolução" aria-label={`Estornar ${p.description}`} onClick={() => toggle('refund')}>
              <RotateCcw size={15} aria-hidden="true" />
            </Button>
            {!locked && remaining > 0 && (
              <Button
                size="icon"
                variant="ghost"
                title="Antecipar parcelas"
                aria-label={`Antecipar parcelas de ${p.description}`}
                onClick={() => toggle('anticipate')}
              >
                <FastForward size={15} aria-hidden="true" />
              </Button>
            )}
            <Button size="icon" variant="ghost" title="Editar" aria-label="Editar" onClick={() => to('edit')}>
              <Pencil size={15} aria-hidden="true" />
            </Button>
            {!locked && (
              <Button size="icon" variant="ghost" title="Cancelar compra" aria-label="Cancelar compra" onClick={() => to('cancel')}>
                <X size={15} aria-hidden="true" />
              </Button>
            )}
          </div>
        )}
      </div>
      {mode === 'refund' && <RefundForm installment={p} onClose={() => to('view')} />}
      {mode === 'anticipate' && <AnticipationForm installment={p} onClose={() => to('view')} />}
      <ErrorLine text={action.error} />
    </li>
  );
}

function PurchaseEdit({ installment: p, onClose }: { installment: InstallmentView; onClose: () => void }) {
  const [description, setDescription] = useState(p.description);
  const [categoryId, setCategoryId] = useState(p.categoryId ?? '');
  const [responsibleUserId, setResponsible] = useState(p.responsibleUserId ?? '');
  const [splits, setSplits] = useState<SplitDraft[]>(() =>
    p.splits.map((s) => ({ categoryId: s.categoryId, amount: formatMoney(s.amount, { symbol: false }) })),
  );
  const action = useAction();
  const idPrefix = `parcela-${p.id}`;
  const total = formatMoney(p.purchaseAmount, { symbol: false });
  const options = expenseOptions(categories.value ?? [], [p.categoryId, ...p.splits.map((s) => s.categoryId)]);

  async function submit(e: Event) {
    e.preventDefault();
    let parts: { categoryId: string; amount: number }[] = [];
    if (splits.length > 0) {
      const checked = checkSplits(p.purchaseAmount, splits);
      if ('error' in checked) {
        action.fail(checked.error);
        return;
      }
      parts = checked.splits;
    }
    const changes = {
      description,
      categoryId: parts.length > 0 ? '' : categoryId,
      responsibleUserId: responsibleUserId || null,
      splits: parts,
      tags: p.tags.map((t) => t.id),
    };
    if (await action.run(() => cards.updatePurchase(p.transactionId, changes))) onClose();
  }

  return (
    <OpenedForm class="vm-card-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <div class="vm-entry-wide">
          <Field label="Descrição" id={`${idPrefix}-description`}>
            <Input
              id={`${idPrefix}-description`}
              maxLength={120}
              value={description}
              onInput={(e) => setDescription(e.currentTarget.value)}
              autoFocus
            />
          </Field>
        </div>
        <CategoryChoice
          idPrefix={idPrefix}
          total={total}
          categoryId={categoryId}
          splits={splits}
          options={options}
          responsibleUserId={responsibleUserId}
          onChange={(patch) => {
            if (patch.categoryId !== undefined) setCategoryId(patch.categoryId);
            if (patch.splits !== undefined) setSplits(patch.splits);
            if (patch.responsibleUserId !== undefined) setResponsible(patch.responsibleUserId);
          }}
        />
      </div>
      <p class="vm-hint">Valor, data e parcelas não mudam. Para corrigi-los, cancele a compra e lance de novo.</p>
      <FormFooter action={action} label="Salvar" onClose={onClose} />
    </OpenedForm>
  );
}

function RefundForm({ installment: p, onClose }: { installment: InstallmentView; onClose: () => void }) {
  const [draft, set] = useDraft(() => ({ amount: formatMoney(p.purchaseAmount, { symbol: false }), date: today(), description: '' }));
  const action = useAction();
  const id = (name: string) => `estorno-${p.id}-${name}`;

  async function submit(e: Event) {
    e.preventDefault();
    await sendChecked(action, checkRefund(draft), (input) => cards.refund(p.transactionId, input), onClose);
  }

  return (
    <OpenedForm class="vm-card-form" onSubmit={submit} noValidate>
      <p class="vm-invoice-text">
        Estorno ou devolução: a compra fica menor (a despesa cai), as parcelas ainda não pagas são abatidas e o que já foi pago volta
        como crédito na fatura aberta.
      </p>
      <div class="vm-form-grid">
        <Field label="Valor estornado (R$)" id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={(e) => set({ amount: e.currentTarget.value })} />
        </Field>
        <Field label="Data" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={(e) => set({ date: e.currentTarget.value })} />
        </Field>
        <Field label="Descrição" id={id('description')} optional>
          <Input
            id={id('description')}
            maxLength={120}
            placeholder={`Estorno — ${p.description}`}
            value={draft.description}
            onInput={(e) => set({ description: e.currentTarget.value })}
          />
        </Field>
      </div>
      <FormFooter action={action} label="Estornar" onClose={onClose} />
    </OpenedForm>
  );
}

function AnticipationForm({ installment: p, onClose }: { installment: InstallmentView; onClose: () => void }) {
  const choices = anticipationChoices(p.number, p.totalInstallments);
  const [count, setCount] = useState(choices.length);
  const [discount, setDiscount] = useState('');
  const action = useAction();
  const id = (name: string) => `antecipar-${p.id}-${name}`;

  async function submit(e: Event) {
    e.preventDefault();
    await sendChecked(
      action,
      checkAnticipation(count, p.totalInstallments, discount),
      (input) => cards.anticipate(p.transactionId, input),
      onClose,
    );
  }

  return (
    <OpenedForm class="vm-card-form" onSubmit={submit} noValidate>
      <p class="vm-invoice-text">
        Traz as últimas parcelas para a fatura que ainda está aberta. Se o banco der desconto pela antecipação, informe: a compra fica
        menor.
      </p>
      <div class="vm-form-grid">
        <Field label="Quantas parcelas (as últimas)" id={id('count')}>
          <Select id={id('count')} value={String(count)} onChange={(e) => setCount(Number(e.currentTarget.value))}>
            {choices.map((c) => (
              <option key={c.n} value={String(c.n)}>
                {c.label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Desconto (R$)" id={id('discount')} optional>
          <MoneyInput id={id('discount')} value={discount} onInput={(e) => setDiscount(e.currentTarget.value)} />
        </Field>
      </div>
      <FormFooter action={action} label="Antecipar" onClose={onClose}>
        <Button
          variant="outline"
          disabled={action.busy}
          onClick={async () => {
            if (await action.run(() => cards.undoAnticipation(p.transactionId))) onClose();
          }}
        >
          Desfazer antecipação anterior
        </Button>
      </FormFooter>
    </OpenedForm>
  );
}

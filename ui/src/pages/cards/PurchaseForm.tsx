// A new purchase on the opened card: the amount in installments with their preview, the category
// or its parts, the responsible member and the tags. It finishes with the over-limit notice when
// the purchase went past the card's limit.
import { useState } from 'preact/hooks';
import { LoaderCircle } from 'lucide-preact';
import type { CardSummary } from '../../api/cards';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput } from '../../components/Field';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import * as cards from '../../stores/cards';
import { categories } from '../../stores/categories';
import { InstallmentPicker } from '../entries/InstallmentPicker';
import { InstallmentPreview } from '../entries/InstallmentPreview';
import { TagsPicker } from '../entries/TagsPicker';
import { overLimitNotice } from '../entries/entrySubmit';
import { CategoryChoice } from './CategoryChoice';
import { type PurchaseDraft, checkNewPurchase, expenseOptions, newPurchaseDraft } from './cardText';
import { OpenedForm } from '../../components/Opened';

interface PurchaseFormProps {
  card: CardSummary;
  /** Called with the notice to show (or null) once the purchase is saved or the form cancelled. */
  onDone: (notice: string | null) => void;
}

export function PurchaseForm({ card, onDone }: PurchaseFormProps) {
  const [draft, setDraft] = useState<PurchaseDraft>(() => newPurchaseDraft(today()));
  const action = useAction();
  const idPrefix = `compra-${card.id}`;
  const id = (name: string) => `${idPrefix}-${name}`;
  const set = (patch: Partial<PurchaseDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const text = (key: keyof PurchaseDraft) => (e: Event) => set({ [key]: (e.currentTarget as HTMLInputElement).value });
  const options = expenseOptions(categories.value ?? []);

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkNewPurchase(draft, card.id);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    let notice: string | null = null;
    const saved = await action.run(async () => {
      const answer = await cards.purchase(checked.input);
      if (answer.overLimit) notice = overLimitNotice(answer.detail.card.name);
    });
    if (saved) onDone(notice);
  }

  return (
    <OpenedForm class="vm-card-form vm-purchase-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <div class="vm-entry-wide">
          <Field label="Descrição" id={id('description')}>
            <Input id={id('description')} maxLength={120} value={draft.description} onInput={text('description')} autoFocus />
          </Field>
        </div>
        <Field label="Valor total (R$)" id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} />
        </Field>
        <InstallmentPicker id={id('installments')} value={draft.installments} onChange={(installments) => set({ installments })} />
        <Field label="Data da compra" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} />
        </Field>
        <CategoryChoice
          idPrefix={idPrefix}
          total={draft.amount}
          categoryId={draft.categoryId}
          splits={draft.splits}
          options={options}
          responsibleUserId={draft.responsibleUserId}
          onChange={set}
        />
        <div class="vm-entry-wide">
          <TagsPicker idPrefix={idPrefix} chosen={draft.tags} onChange={(tags) => set({ tags })} />
        </div>
        <div class="vm-entry-wide">
          <InstallmentPreview cardId={card.id} amount={draft.amount} date={draft.date} installments={draft.installments} />
        </div>
      </div>
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {action.busy && <LoaderCircle size={15} class="vm-spin" aria-hidden="true" />}
          Lançar compra
        </Button>
        <Button variant="outline" onClick={() => onDone(null)}>
          Cancelar
        </Button>
      </div>
    </OpenedForm>
  );
}

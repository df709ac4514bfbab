// The form of one card, new or edited. Checks run in order on submit and only the first message
// shows; a refusal of the command shows there too, and the draft stays as typed.
import { useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import type { CardInput } from '../../api/cards';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { useAction } from '../../lib/action';
import { family } from '../../stores/family';
import { type CardDraft, checkCardDraft } from './cardText';

interface CardFormProps {
  idPrefix: string;
  initial: CardDraft;
  accounts: AccountView[];
  /** The edited card's payment account, kept on the list even when archived. */
  ownAccountId?: string | null;
  submitLabel: string;
  onSubmit: (input: CardInput) => Promise<unknown>;
  onClose: () => void;
}

export function CardForm({ idPrefix, initial, accounts, ownAccountId, submitLabel, onSubmit, onClose }: CardFormProps) {
  const [draft, setDraft] = useState(initial);
  const action = useAction();
  const members = family.value?.members ?? [];
  const id = (name: string) => `${idPrefix}-${name}`;
  const set = (patch: Partial<CardDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const text = (key: keyof CardDraft) => (e: Event) => set({ [key]: (e.currentTarget as HTMLInputElement).value });
  const flag = (key: 'autoDebit' | 'businessDays') => (e: Event) => set({ [key]: (e.currentTarget as HTMLInputElement).checked });

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkCardDraft(draft);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => onSubmit(checked.input))) onClose();
  }

  const offered = accounts.filter((a) => a.active || a.id === ownAccountId);
  return (
    <form class="vm-card-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input id={id('name')} maxLength={60} value={draft.name} onInput={text('name')} autoFocus />
        </Field>
        <Field label="Instituição" id={id('institution')} optional>
          <Input id={id('institution')} maxLength={60} value={draft.institution} onInput={text('institution')} />
        </Field>
        <Field label="Bandeira" id={id('brand')} optional>
          <Input id={id('brand')} maxLength={60} value={draft.brand} onInput={text('brand')} />
        </Field>
        <Field label="Limite (R$)" id={id('limit')}>
          <MoneyInput id={id('limit')} value={draft.creditLimit} onInput={text('creditLimit')} />
        </Field>
        <div class="vm-field">
          <label class="vm-label" for={id('closing')}>
            Dia de fechamento
          </label>
          <Input id={id('closing')} type="number" min={1} max={31} value={draft.closingDay} onInput={text('closingDay')} />
          <span class="vm-hint">Compra feita neste dia já vai para a fatura seguinte.</span>
        </div>
        <Field label="Dia de vencimento" id={id('due')}>
          <Input id={id('due')} type="number" min={1} max={31} value={draft.dueDay} onInput={text('dueDay')} />
        </Field>
        <Field label="Titular" id={id('owner')} optional>
          <Select id={id('owner')} value={draft.ownerUserId} onChange={text('ownerUserId')}>
            <option value="">Sem titular</option>
            {members.map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Conta de pagamento da fatura" id={id('account')}>
          <Select id={id('account')} value={draft.paymentAccountId} onChange={text('paymentAccountId')}>
            <option value="">Escolha…</option>
            {offered.map((a) => (
              <option key={a.id} value={a.id}>
                {a.active ? a.name : `${a.name} (arquivada)`}
              </option>
            ))}
          </Select>
        </Field>
        <div class="vm-field">
          <label class="vm-label" for={id('minimum')}>
            Pagamento mínimo (% da fatura)
          </label>
          <Input id={id('minimum')} inputMode="decimal" value={draft.minimum} onInput={text('minimum')} />
          <span class="vm-hint">Os bancos costumam cobrar 15%.</span>
        </div>
      </div>
      <label class="vm-check vm-card-check">
        <input type="checkbox" checked={draft.autoDebit} onChange={flag('autoDebit')} />
        <span>
          Débito automático
          <span class="vm-hint">
            No vencimento, a fatura é paga sozinha pela conta de pagamento, no valor total. Vale para as faturas que vencem a
            partir de hoje.
          </span>
        </span>
      </label>
      <label class="vm-check vm-card-check">
        <input type="checkbox" checked={draft.businessDays} onChange={flag('businessDays')} />
        <span>
          Vencimento em dia útil
          <span class="vm-hint">
            Se vencer em fim de semana (ou feriado, com os feriados ligados em Configurações), passa para o próximo dia útil, como
            fazem os bancos.
          </span>
        </span>
      </label>
      <p class="vm-hint">Mudar o fechamento ou o vencimento vale para as próximas faturas; as que já existem mantêm as datas.</p>
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {submitLabel}
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
      <ErrorLine text={action.error} />
    </form>
  );
}

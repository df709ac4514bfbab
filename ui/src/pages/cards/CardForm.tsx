// The form of one card, new or edited. Checks run in order on submit and only the first message
// shows; a refusal of the command shows there too, and the draft stays as typed.
import type { AccountView } from '../../api/accounts';
import type { CardInput } from '../../api/cards';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { useForm } from '../../lib/form';
import { family } from '../../stores/family';
import { type CardDraft, checkCardDraft } from './cardText';
import { OpenedForm } from '../../components/Opened';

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
  const { draft, text, flag, id, action, submit } = useForm({ idPrefix, initial, check: checkCardDraft, onSubmit, onClose });
  const members = family.value?.members ?? [];

  const offered = accounts.filter((a) => a.active || a.id === ownAccountId);
  return (
    <OpenedForm class="vm-card-form" onSubmit={submit} noValidate>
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
        <MemberSelect
          id={id('owner')}
          label="Titular"
          none="Sem titular"
          members={members}
          value={draft.ownerUserId}
          onChange={text('ownerUserId')}
        />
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
      <FormFooter action={action} label={submitLabel} onClose={onClose} errorBelow />
    </OpenedForm>
  );
}

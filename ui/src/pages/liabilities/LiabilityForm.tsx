// The form of one debt, new or edited. Checks run in order on submit and only the first message
// shows; the rate goes as typed and the native side reads it.
import type { LiabilityInput } from '../../api/liabilities';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { familyOnly } from '../../components/markers';
import { useForm } from '../../lib/form';
import { LIABILITY_TYPES, type LiabilityDraft, SYSTEMS, checkLiabilityDraft } from './liabilityDraft';
import { OpenedForm } from '../../components/Opened';

interface LiabilityFormProps {
  idPrefix: string;
  initial: LiabilityDraft;
  submitLabel: string;
  members: { userId: string; name: string }[];
  onSubmit: (input: LiabilityInput) => Promise<unknown>;
  onClose: () => void;
}

export function LiabilityForm({ idPrefix, initial, submitLabel, members, onSubmit, onClose }: LiabilityFormProps) {
  const { draft, text, id, action, submit } = useForm({ idPrefix, initial, check: checkLiabilityDraft, onSubmit, onClose });

  const withSystem = draft.amortization !== 'none';
  return (
    <OpenedForm class="vm-debt-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input id={id('name')} maxLength={60} value={draft.name} onInput={text('name')} autoFocus />
        </Field>
        <Field label="Tipo" id={id('type')}>
          <Select id={id('type')} value={draft.type} onChange={text('type')}>
            {LIABILITY_TYPES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Valor original (R$)" id={id('original')}>
          <MoneyInput id={id('original')} value={draft.originalAmount} onInput={text('originalAmount')} />
        </Field>
        <Field label="Saldo devedor atual (R$)" id={id('balance')}>
          <MoneyInput id={id('balance')} value={draft.currentBalance} onInput={text('currentBalance')} />
        </Field>
        <Field label="Total de parcelas" id={id('total')} optional>
          <Input id={id('total')} inputMode="numeric" value={draft.totalInstallments} onInput={text('totalInstallments')} />
        </Field>
        <Field label="Parcelas já pagas" id={id('paid')}>
          <Input id={id('paid')} inputMode="numeric" value={draft.paidInstallments} onInput={text('paidInstallments')} />
        </Field>
        <Field label="Sistema de amortização" id={id('system')}>
          <Select id={id('system')} value={draft.amortization} onChange={text('amortization')}>
            {SYSTEMS.map((s) => (
              <option key={s.value} value={s.value}>
                {s.label}
              </option>
            ))}
          </Select>
        </Field>
        {withSystem && (
          <Field label="Vencimento da 1ª parcela" id={id('first')} optional>
            <Input id={id('first')} type="date" value={draft.firstDueDate} onInput={text('firstDueDate')} />
          </Field>
        )}
        <div class="vm-field">
          <label class="vm-label" for={id('rate')}>
            Juros ao mês (%)<span class="vm-optional">{withSystem ? ' (até 4 casas)' : ' (opcional)'}</span>
          </label>
          <Input
            id={id('rate')}
            inputMode="decimal"
            placeholder={withSystem ? '0,7974' : '1,99'}
            value={draft.rate}
            onInput={text('rate')}
          />
        </div>
        <Field label="Dia de vencimento" id={id('day')} optional>
          <Input id={id('day')} inputMode="numeric" value={draft.dueDay} onInput={text('dueDay')} />
        </Field>
        <div {...familyOnly}>
          <MemberSelect
            id={id('responsible')}
            label="Responsável"
            none="Ninguém em especial"
            members={members}
            value={draft.responsible}
            onChange={text('responsible')}
          />
        </div>
      </div>
      <FormFooter action={action} label={submitLabel} onClose={onClose} />
    </OpenedForm>
  );
}

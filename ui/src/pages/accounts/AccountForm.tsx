// The form of one account, new or edited: a card of its own for a new account, the row itself
// while an account is edited. Checks run in order on submit and only the first message shows.
import type { AccountInput } from '../../api/accounts';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { familyOnly } from '../../components/markers';
import { useForm } from '../../lib/form';
import { family } from '../../stores/family';
import { ACCOUNT_TYPES, type AccountDraft, BENEFIT_KINDS, BENEFIT_PROVIDERS, checkAccountDraft } from './accountDraft';
import { OpenedForm } from '../../components/Opened';

interface AccountFormProps {
  /** Prefix of the fields' ids, unique on the page. */
  idPrefix: string;
  initial: AccountDraft;
  submitLabel: string;
  /** Whether "Vale" is offered in "Tipo": only for an account that already is one. */
  offerBenefit: boolean;
  onSubmit: (input: AccountInput) => Promise<unknown>;
  onClose: () => void;
}

export function AccountForm({ idPrefix, initial, submitLabel, offerBenefit, onSubmit, onClose }: AccountFormProps) {
  const { draft, text, id, action, submit } = useForm({ idPrefix, initial, check: checkAccountDraft, onSubmit, onClose });
  const members = family.value?.members ?? [];

  const types = ACCOUNT_TYPES.filter((t) => t.value !== 'benefit' || offerBenefit);
  return (
    <OpenedForm class="vm-account-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input id={id('name')} maxLength={60} value={draft.name} onInput={text('name')} autoFocus />
        </Field>
        <Field label="Instituição" id={id('institution')} optional>
          <Input id={id('institution')} maxLength={60} value={draft.institution} onInput={text('institution')} />
        </Field>
        <Field label="Tipo" id={id('type')}>
          <Select id={id('type')} value={draft.type} onChange={text('type')}>
            {types.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </Select>
        </Field>
        {draft.type === 'benefit' && (
          <>
            <Field label="Tipo do vale" id={id('kind')}>
              <Select id={id('kind')} value={draft.benefitKind} onChange={text('benefitKind')}>
                {BENEFIT_KINDS.map((k) => (
                  <option key={k.value} value={k.value}>
                    {k.label}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="Operadora" id={id('provider')}>
              <Input
                id={id('provider')}
                maxLength={60}
                list={id('providers')}
                value={draft.benefitProvider}
                onInput={text('benefitProvider')}
              />
              <datalist id={id('providers')}>
                {BENEFIT_PROVIDERS.map((p) => (
                  <option key={p} value={p} />
                ))}
              </datalist>
            </Field>
          </>
        )}
        <div {...familyOnly}>
          <MemberSelect
            id={id('owner')}
            label="Titular"
            none="Sem titular"
            members={members}
            value={draft.owner}
            onChange={text('owner')}
          />
        </div>
        <Field label="Saldo inicial (R$)" id={id('balance')}>
          <MoneyInput
            id={id('balance')}
            value={draft.initialBalance}
            onInput={text('initialBalance')}
            aria-describedby={id('balance-hint')}
          />
          <p class="vm-hint" id={id('balance-hint')}>
            Pode ser negativo (cheque especial).
          </p>
        </Field>
        <Field label="Data do saldo inicial" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.initialBalanceDate} onInput={text('initialBalanceDate')} />
        </Field>
      </div>
      <FormFooter action={action} label={submitLabel} onClose={onClose} />
    </OpenedForm>
  );
}

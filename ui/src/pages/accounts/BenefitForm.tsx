// "Novo vale": a benefit account opened today with the balance it has now. Its name follows the
// kind and the provider until the user types one. The monthly credit of the employer comes along
// as a recurring income rule in the new account; when that rule is refused, the account is
// deleted again so that nothing is left half made.
import { useState } from 'preact/hooks';
import type { BenefitKind } from '../../api/accounts';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { DayRuleFields, NextDates, PerBusinessDayFields } from '../../components/schedule/ScheduleFields';
import { usePreview } from '../../components/schedule/usePreview';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { usesBusinessDays } from '../../lib/schedule';
import * as accounts from '../../stores/accounts';
import { categories } from '../../stores/categories';
import { family } from '../../stores/family';
import * as recurring from '../../stores/recurring';
import {
  CREDIT_CATEGORY_MESSAGE,
  type CreditDraft,
  type CreditWay,
  creditInput,
  creditRule,
  creditSchedule,
  findNewBenefit,
  incomeCategories,
  kindCreditFields,
  newCreditDraft,
} from './benefitCredit';
import {
  BENEFIT_KINDS,
  BENEFIT_PROVIDERS,
  type BenefitDraft,
  benefitName,
  checkBenefitDraft,
  newBenefitDraft,
} from './accountDraft';
import { OpenedForm } from '../../components/Opened';

interface BenefitFormProps {
  onClose: () => void;
}

export function BenefitForm({ onClose }: BenefitFormProps) {
  const [draft, setDraft] = useState<BenefitDraft>(newBenefitDraft);
  const [credit, setCredit] = useState<CreditDraft>(() => newCreditDraft('meal'));
  const action = useAction();
  const members = family.value?.members ?? [];
  const set = (patch: Partial<BenefitDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const setCreditPart = (patch: Partial<CreditDraft>) => setCredit((c) => ({ ...c, ...patch }));
  const value = (e: Event) => (e.currentTarget as HTMLInputElement).value;
  const income = incomeCategories(categories.value ?? []);
  const categoryId = credit.category ?? income.suggested;
  const daily = credit.way === 'daily';
  const { preview } = usePreview(creditSchedule(credit, today()), { dropOnChange: true });

  function chooseKind(kind: BenefitKind) {
    set({ kind });
    setCredit((c) => ({ ...c, fields: kindCreditFields(kind, c.fields.dailyAmount) }));
  }

  async function submit(e: Event) {
    e.preventDefault();
    const day = today();
    const checked = checkBenefitDraft(draft, day);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    const rule = credit.on ? creditRule(credit) : null;
    if (rule && 'error' in rule) {
      action.fail(rule.error);
      return;
    }
    if (rule && !categoryId) {
      action.fail(CREDIT_CATEGORY_MESSAGE);
      return;
    }
    const done = await action.run(async () => {
      const list = await accounts.create(checked.input);
      const account = rule ? findNewBenefit(list, checked.input.name) : undefined;
      if (rule && account) {
        try {
          await recurring.create(creditInput(rule, account, categoryId, checked.input.ownerUserId, day));
        } catch (err) {
          // Only a rule that was not created takes the account back; a failed generation after
          // it leaves both in place.
          if (!recurring.overview.value?.items.some((i) => i.accountId === account.id)) {
            await accounts.remove(account.id).catch(() => undefined);
            throw err;
          }
        }
      }
      await Promise.all([accounts.load(), recurring.load()]);
    });
    if (done) onClose();
  }

  return (
    <OpenedForm class="vm-account-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Tipo" id="vale-kind">
          <Select id="vale-kind" value={draft.kind} onChange={(e) => chooseKind(value(e) as BenefitKind)}>
            {BENEFIT_KINDS.map((k) => (
              <option key={k.value} value={k.value}>
                {k.label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Operadora" id="vale-provider">
          <Input
            id="vale-provider"
            maxLength={60}
            placeholder="Pluxee, Alelo, VR..."
            list="vale-providers"
            value={draft.provider}
            onInput={(e) => set({ provider: value(e) })}
            autoFocus
          />
          <datalist id="vale-providers">
            {BENEFIT_PROVIDERS.map((p) => (
              <option key={p} value={p} />
            ))}
          </datalist>
        </Field>
        <Field label="Nome" id="vale-name">
          <Input
            id="vale-name"
            maxLength={60}
            value={benefitName(draft)}
            onInput={(e) => set({ typedName: value(e) })}
          />
        </Field>
        <Field label="Saldo de hoje (R$)" id="vale-balance">
          <MoneyInput id="vale-balance" value={draft.balance} onInput={(e) => set({ balance: value(e) })} />
        </Field>
        <div {...familyOnly}>
          <Field label="De quem é" id="vale-owner" optional>
            <Select id="vale-owner" value={draft.owner} onChange={(e) => set({ owner: value(e) })}>
              <option value="">Da família</option>
              {members.map((m) => (
                <option key={m.userId} value={m.userId}>
                  {m.name}
                </option>
              ))}
            </Select>
          </Field>
        </div>
      </div>
      <div class="vm-vale-credit">
        <label class="vm-check">
          <input type="checkbox" checked={credit.on} onChange={(e) => setCreditPart({ on: (e.currentTarget as HTMLInputElement).checked })} />
          Crédito mensal pela empresa
        </label>
        <p class="vm-hint">Entra como receita prevista no vale, no dia escolhido.</p>
        {credit.on && (
          <>
            <fieldset class="vm-vale-credit-way">
              <legend class="vm-label">Como o valor é creditado</legend>
              {CREDIT_WAYS.map((w) => (
                <label key={w.value} class="vm-vale-credit-way-option">
                  <input
                    type="radio"
                    name="vale-credit-way"
                    value={w.value}
                    checked={credit.way === w.value}
                    onChange={() => setCreditPart({ way: w.value })}
                  />
                  <span>
                    <span class="vm-vale-credit-way-label">{w.label}</span>
                    <span class="vm-hint">{w.hint}</span>
                  </span>
                </label>
              ))}
            </fieldset>
            <div class="vm-form-grid">
              {daily ? (
                <PerBusinessDayFields idPrefix="vale" fields={credit.fields} onChange={(fields) => setCreditPart({ fields })} />
              ) : (
                <Field label="Valor do crédito mensal (R$)" id="vale-monthly">
                  <MoneyInput id="vale-monthly" value={credit.monthly} onInput={(e) => setCreditPart({ monthly: value(e) })} />
                </Field>
              )}
              <DayRuleFields
                idPrefix="vale"
                fields={credit.fields}
                onChange={(fields) => setCreditPart({ fields })}
                knownDay={null}
                inAccount
              />
              <Field label="Categoria da receita" id="vale-category">
                <Select id="vale-category" value={categoryId} onChange={(e) => setCreditPart({ category: value(e) })}>
                  <option value="">Escolha…</option>
                  {income.all.map((c) => (
                    <option key={c.id} value={c.id}>
                      {c.name}
                    </option>
                  ))}
                </Select>
              </Field>
            </div>
            <div class="vm-vale-credit-preview">
              <p class="vm-label">Próximos créditos</p>
              {preview ? (
                <NextDates
                  preview={preview}
                  daily={daily ? creditDaily(credit) : null}
                  businessDays={usesBusinessDays({ ...credit.fields, amountRule: daily ? 'per_business_day' : 'fixed' })}
                  limit={4}
                  label="Próximos créditos"
                />
              ) : (
                <p class="vm-muted">
                  {daily ? 'Preencha o valor por dia útil para ver os créditos.' : 'Preencha o valor mensal para ver os créditos.'}
                </p>
              )}
            </div>
          </>
        )}
      </div>
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          Criar vale
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </OpenedForm>
  );
}

const CREDIT_WAYS: readonly { value: CreditWay; label: string; hint: string }[] = [
  { value: 'daily', label: 'Por dia útil', hint: 'Valor por dia × dias úteis do mês (sem fins de semana e feriados)' },
  { value: 'fixed', label: 'Valor fixo por mês', hint: 'O mesmo valor todo mês, não importa quantos dias úteis' },
];

/** The daily amount of a valid credit by business day, for the notes of the next dates. */
function creditDaily(credit: CreditDraft): number | null {
  const rule = creditRule(credit);
  return 'error' in rule ? null : rule.keys.dailyAmount;
}

// "Novo vale": a benefit account opened today with the balance it has now. Its name follows the
// kind and the provider until the user types one.
import { useState } from 'preact/hooks';
import type { AccountInput, BenefitKind } from '../../api/accounts';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { family } from '../../stores/family';
import {
  BENEFIT_KINDS,
  BENEFIT_PROVIDERS,
  type BenefitDraft,
  benefitName,
  checkBenefitDraft,
  newBenefitDraft,
} from './accountDraft';

interface BenefitFormProps {
  onSubmit: (input: AccountInput) => Promise<unknown>;
  onClose: () => void;
}

export function BenefitForm({ onSubmit, onClose }: BenefitFormProps) {
  const [draft, setDraft] = useState<BenefitDraft>(newBenefitDraft);
  const action = useAction();
  const members = family.value?.members ?? [];
  const set = (patch: Partial<BenefitDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const value = (e: Event) => (e.currentTarget as HTMLInputElement).value;

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkBenefitDraft(draft, today());
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => onSubmit(checked.input))) onClose();
  }

  return (
    <form class="vm-account-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Tipo" id="vale-kind">
          <Select id="vale-kind" value={draft.kind} onChange={(e) => set({ kind: value(e) as BenefitKind })}>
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
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          Criar vale
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </form>
  );
}

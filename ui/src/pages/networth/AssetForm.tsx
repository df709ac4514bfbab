// The form of one asset, new or edited. The value is checked before anything is sent.
import { useState } from 'preact/hooks';
import type { AssetInput } from '../../api/assets';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { ASSET_TYPES, type AssetDraft, checkAssetDraft } from './assetDraft';

interface AssetFormProps {
  idPrefix: string;
  initial: AssetDraft;
  submitLabel: string;
  members: { userId: string; name: string }[];
  onSubmit: (input: AssetInput) => Promise<unknown>;
  onClose: () => void;
}

export function AssetForm({ idPrefix, initial, submitLabel, members, onSubmit, onClose }: AssetFormProps) {
  const [draft, setDraft] = useState(initial);
  const action = useAction();
  const id = (name: string) => `${idPrefix}-${name}`;
  const text = (key: keyof AssetDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkAssetDraft(draft);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => onSubmit(checked.input))) onClose();
  }

  return (
    <form class="vm-asset-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input id={id('name')} maxLength={60} value={draft.name} onInput={text('name')} autoFocus />
        </Field>
        <Field label="Tipo" id={id('type')}>
          <Select id={id('type')} value={draft.type} onChange={text('type')}>
            {ASSET_TYPES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Valor atual (R$)" id={id('value')}>
          <MoneyInput id={id('value')} value={draft.value} onInput={text('value')} />
        </Field>
        <div {...familyOnly}>
          <Field label="Responsável" id={id('responsible')} optional>
            <Select id={id('responsible')} value={draft.responsible} onChange={text('responsible')}>
              <option value="">Sem responsável</option>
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
          {submitLabel}
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </form>
  );
}

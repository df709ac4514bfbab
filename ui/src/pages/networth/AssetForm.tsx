// The form of one asset, new or edited. The value is checked before anything is sent.
import type { AssetInput } from '../../api/assets';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { familyOnly } from '../../components/markers';
import { useForm } from '../../lib/form';
import { ASSET_TYPES, type AssetDraft, checkAssetDraft } from './assetDraft';
import { OpenedForm } from '../../components/Opened';

interface AssetFormProps {
  idPrefix: string;
  initial: AssetDraft;
  submitLabel: string;
  members: { userId: string; name: string }[];
  onSubmit: (input: AssetInput) => Promise<unknown>;
  onClose: () => void;
}

export function AssetForm({ idPrefix, initial, submitLabel, members, onSubmit, onClose }: AssetFormProps) {
  const { draft, text, id, action, submit } = useForm({ idPrefix, initial, check: checkAssetDraft, onSubmit, onClose });

  return (
    <OpenedForm class="vm-asset-form" onSubmit={submit} noValidate>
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
          <MemberSelect
            id={id('responsible')}
            label="Responsável"
            none="Sem responsável"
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

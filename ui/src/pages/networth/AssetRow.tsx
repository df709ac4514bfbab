// One asset: its name, kind, responsible member and value, and its actions. Updating the value,
// editing and the delete question replace the row's actions.
import { useState } from 'preact/hooks';
import { Archive, ArchiveRestore, Pencil, RefreshCw, Trash2 } from 'lucide-preact';
import type { AssetView } from '../../api/assets';
import { Button } from '../../components/Button';
import { DeleteQuestion } from '../../components/DeleteQuestion';
import { ErrorLine } from '../../components/ErrorLine';
import { MoneyInput } from '../../components/Field';
import { Money } from '../../components/Money';
import { familyOnly, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney } from '../../lib/format';
import * as assets from '../../stores/assets';
import { AssetForm } from './AssetForm';
import { NEW_VALUE_ERROR, assetDraftFrom, assetTypeLabel, readAssetValue } from './assetDraft';

type RowState = 'viewing' | 'revaluing' | 'editing' | 'deleting';

interface AssetRowProps {
  asset: AssetView;
  members: { userId: string; name: string }[];
}

export function AssetRow({ asset: a, members }: AssetRowProps) {
  const [state, setState] = useState<RowState>('viewing');
  const [value, setValue] = useState('');
  const action = useAction();
  const view = () => {
    action.clear();
    setState('viewing');
  };
  const ask = (next: RowState) => {
    action.clear();
    setState(next);
  };

  if (state === 'editing') {
    return (
      <li class="vm-asset-row">
        <AssetForm
          idPrefix={`bem-${a.id}`}
          initial={assetDraftFrom(a)}
          submitLabel="Salvar"
          members={members}
          onSubmit={(input) => assets.update(a.id, input)}
          onClose={view}
        />
      </li>
    );
  }

  const responsible = members.find((m) => m.userId === a.responsibleUserId)?.name ?? null;
  const valueId = `bem-${a.id}-valor`;
  async function saveValue(e: Event) {
    e.preventDefault();
    const currentValue = readAssetValue(value);
    if (currentValue === undefined) {
      action.fail(NEW_VALUE_ERROR);
      return;
    }
    if (await action.run(() => assets.updateValue(a.id, currentValue))) setState('viewing');
  }

  return (
    <li class="vm-asset-row">
      <div class="vm-asset-head">
        <div class="vm-asset-main">
          <p class={a.active ? 'vm-asset-name' : 'vm-asset-name vm-muted'}>{a.name}</p>
          <p class="vm-asset-line vm-muted">
            {assetTypeLabel(a.type)}
            {responsible && <span {...familyOnly}>{` · Responsável: ${responsible}`}</span>}
          </p>
        </div>
        {state === 'revaluing' ? (
          <form class="vm-asset-value-form" onSubmit={saveValue} noValidate>
            <label class="vm-sr-only" for={valueId}>
              {`Novo valor de ${a.name}`}
            </label>
            <MoneyInput
              id={valueId}
              value={value}
              onInput={(e) => setValue((e.currentTarget as HTMLInputElement).value)}
              autoFocus
              class="vm-asset-value-input"
            />
            <Button type="submit" size="sm" disabled={action.busy}>
              Salvar
            </Button>
            <Button size="sm" variant="outline" onClick={view}>
              Cancelar
            </Button>
          </form>
        ) : (
          <Money value={a.currentValue} class="vm-asset-value" />
        )}
      </div>
      {state === 'deleting' && (
        <DeleteQuestion
          name={a.name}
          class="vm-asset-actions"
          questionClass="vm-asset-question"
          action={action}
          remove={() => assets.remove(a.id)}
          onDone={() => setState('viewing')}
          onCancel={view}
        >
          {`Excluir ${a.name}?`}
        </DeleteQuestion>
      )}
      {state === 'viewing' && (
        <div class="vm-asset-actions">
          {a.active && (
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                setValue(formatMoney(a.currentValue, { symbol: false }));
                ask('revaluing');
              }}
            >
              <RefreshCw size={15} aria-hidden="true" />
              Atualizar valor
            </Button>
          )}
          <Button size="sm" variant="ghost" onClick={() => ask('editing')} aria-label={`Editar ${a.name}`}>
            <Pencil size={15} aria-hidden="true" />
            Editar
          </Button>
          {a.active ? (
            <Button
              size="sm"
              variant="ghost"
              title="Arquivar (vendido ou doado)"
              disabled={action.busy}
              onClick={() => action.run(() => assets.archive(a.id))}
            >
              <Archive size={15} aria-hidden="true" />
              Arquivar
            </Button>
          ) : (
            <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => assets.reactivate(a.id))}>
              <ArchiveRestore size={15} aria-hidden="true" />
              Reativar
            </Button>
          )}
          <Button size="sm" variant="ghost" onClick={() => ask('deleting')} {...ownerOnly}>
            <Trash2 size={15} aria-hidden="true" />
            Excluir
          </Button>
        </div>
      )}
      <ErrorLine text={action.error} />
    </li>
  );
}

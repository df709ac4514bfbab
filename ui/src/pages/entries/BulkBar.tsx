// The bar of selection mode: changes one field of every selected entry at once, reports what
// changed and what was left as it was, and undoes the change it made.
import { useEffect, useState } from 'preact/hooks';
import { Undo2 } from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { Category } from '../../api/categories';
import { type BulkChanges, type BulkResult, bulkCommands } from '../../api/bulk';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Select } from '../../components/Field';
import { useAction } from '../../lib/action';
import { choicesByKind } from '../../stores/categories';
import * as ledger from '../../stores/ledger';
import { familyUse } from '../../stores/preferences';
import * as projectStore from '../../stores/projects';
import { tags } from '../../stores/tags';
import './bulk.css';

type Choice = 'category' | 'addTag' | 'removeTag' | 'project' | 'responsible' | 'status' | 'account';

interface BulkBarProps {
  /** The selected ids, in the order they were selected. */
  selected: string[];
  /** Every entry of the list that is not cancelled. */
  selectable: string[];
  onSelectAll: () => void;
  onClear: () => void;
  accounts: AccountView[];
  categories: Category[];
  members: { userId: string; name: string }[];
}

/** The change request of a choice and its value ('' is "none" for a project or a responsible). */
function changesOf(choice: Choice, value: string): BulkChanges {
  switch (choice) {
    case 'category':
      return { categoryId: value };
    case 'addTag':
      return { addTags: [value] };
    case 'removeTag':
      return { removeTags: [value] };
    case 'project':
      return { projectId: value || null };
    case 'responsible':
      return { responsibleUserId: value || null };
    case 'status':
      return { status: value as 'confirmed' | 'pending' };
    case 'account':
      return { accountId: value };
  }
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function BulkBar({ selected, selectable, onSelectAll, onClear, accounts, categories, members }: BulkBarProps) {
  const [choice, setChoice] = useState<Choice | ''>('');
  const [value, setValue] = useState('');
  const [answer, setAnswer] = useState<BulkResult | null>(null);
  const action = useAction();
  useEffect(() => {
    projectStore.load().catch(() => undefined);
  }, []);

  const tagList = tags.value ?? [];
  const choices: [Choice, string][] = [
    ['category', 'Categoria'],
    ...(tagList.length > 0
      ? ([
          ['addTag', 'Acrescentar tag'],
          ['removeTag', 'Tirar tag'],
        ] as [Choice, string][])
      : []),
    ['project', 'Projeto'],
    ...(familyUse.value ? ([['responsible', 'Responsável']] as [Choice, string][]) : []),
    ['status', 'Situação'],
    ['account', 'Conta'],
  ];

  let options: { value: string; label: string }[] = [];
  if (choice === 'category') {
    options = [
      { value: '', label: 'Escolha a categoria…' },
      ...choicesByKind(
        categories.filter((c) => c.active),
        categories,
      ).map(({ id, label }) => ({ value: id, label })),
    ];
  } else if (choice === 'addTag' || choice === 'removeTag') {
    options = [{ value: '', label: 'Escolha a tag…' }, ...tagList.map((t) => ({ value: t.id, label: `#${t.name}` }))];
  } else if (choice === 'project') {
    const active = (projectStore.projects.value ?? []).filter((p) => p.active);
    options = [{ value: '', label: 'Sem projeto' }, ...active.map((p) => ({ value: p.id, label: p.name }))];
  } else if (choice === 'responsible') {
    options = [{ value: '', label: 'Sem responsável' }, ...members.map((m) => ({ value: m.userId, label: m.name }))];
  } else if (choice === 'status') {
    options = [
      { value: '', label: 'Escolha…' },
      { value: 'confirmed', label: 'Confirmado' },
      { value: 'pending', label: 'Previsto' },
    ];
  } else if (choice === 'account') {
    options = [{ value: '', label: 'Escolha a conta…' }, ...accounts.filter((a) => a.active).map((a) => ({ value: a.id, label: a.name }))];
  }

  const apply = async () => {
    if (!choice) {
      action.fail('Escolha o que mudar.');
      return;
    }
    if (!value && choice !== 'project' && choice !== 'responsible') {
      action.fail('Escolha o novo valor.');
      return;
    }
    const ids = [...selected];
    await action.run(async () => {
      const result = await bulkCommands.update(ids, changesOf(choice, value));
      ledger.noteEntriesChanged();
      setAnswer(result);
      onClear();
      await ledger.load();
    });
  };
  const undo = async (batchId: string) => {
    await action.run(async () => {
      await bulkCommands.undo(batchId);
      ledger.noteEntriesChanged();
      setAnswer(null);
      await ledger.load();
    });
  };

  const n = selected.length;
  const skipped = answer?.skipped ?? [];
  return (
    <div class="vm-bulk" role="region" aria-label="Edição em lote">
      <div class="vm-bulk-line">
        <strong>
          {n} {plural(n, 'selecionado', 'selecionados')}
        </strong>
        {n < selectable.length && (
          <button type="button" class="vm-bulk-link" onClick={onSelectAll}>
            Selecionar todos os {selectable.length} da lista
          </button>
        )}
        {n > 0 && (
          <button type="button" class="vm-bulk-link" onClick={onClear}>
            Limpar seleção
          </button>
        )}
      </div>
      {n > 0 && (
        <div class="vm-bulk-line">
          <Select
            aria-label="O que mudar"
            class="vm-bulk-select"
            value={choice}
            onChange={(e) => {
              setChoice(e.currentTarget.value as Choice | '');
              setValue('');
            }}
          >
            <option value="">Mudar…</option>
            {choices.map(([c, label]) => (
              <option key={c} value={c}>
                {label}
              </option>
            ))}
          </Select>
          {choice && (
            <Select aria-label="Novo valor" class="vm-bulk-select" value={value} onChange={(e) => setValue(e.currentTarget.value)}>
              {options.map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </Select>
          )}
          <Button size="sm" disabled={action.busy || !choice} onClick={apply}>
            Aplicar a {n}
          </Button>
        </div>
      )}
      <ErrorLine text={action.error} />
      {answer && (
        <div class="vm-bulk-answer" role="status">
          <p class="vm-bulk-line">
            <span>
              {answer.updated} {plural(answer.updated, 'lançamento alterado', 'lançamentos alterados')}.
            </span>
            {answer.batchId && (
              <Button size="sm" variant="outline" disabled={action.busy} onClick={() => undo(answer.batchId!)}>
                <Undo2 size={14} aria-hidden="true" /> Desfazer
              </Button>
            )}
          </p>
          {skipped.length > 0 && (
            <details class="vm-bulk-skipped">
              <summary>{skipped.length === 1 ? '1 ficou como estava' : `${skipped.length} ficaram como estavam`}</summary>
              <ul>
                {skipped.map((s) => (
                  <li key={s.id}>
                    {s.description}: {s.reason}
                  </li>
                ))}
              </ul>
            </details>
          )}
        </div>
      )}
    </div>
  );
}

// "Histórico de alterações": what was created, changed or deleted, by whom, with before and after.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ChevronDown, ChevronRight, History } from 'lucide-preact';
import { type HistoryAction, type HistoryEntry, type HistoryFilter, settingsCommands } from '../../api/settings';
import { Button } from '../../components/Button';
import { Card, CardContent } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Label, Select } from '../../components/Field';
import { Loader } from '../../components/Loader';
import { Page } from '../../components/Page';
import { familyOnly } from '../../components/markers';
import { errorText } from '../../lib/text';
import { family } from '../../stores/family';
import { familyUse } from '../../stores/preferences';
import { isOwner } from '../../stores/session';
import { localStampText } from './format';
import { BackToSettings, SettingsColumn } from './shared';

const PAGE_SIZE = 50;

const ENTITIES: [string, string][] = [
  ['transactions', 'Lançamentos'],
  ['accounts', 'Contas e vales'],
  ['credit_cards', 'Cartões'],
  ['categories', 'Categorias'],
  ['budgets', 'Orçamentos'],
  ['goals', 'Metas'],
  ['investments', 'Investimentos'],
  ['liabilities', 'Dívidas'],
  ['assets', 'Bens'],
  ['recurring_transactions', 'Recorrências'],
  ['projects', 'Projetos'],
  ['tags', 'Tags'],
  ['family_members', 'Membros'],
  ['seasonal_items', 'Itens sazonais'],
  ['settings', 'Configurações'],
];

const DOT: Record<HistoryAction, string> = {
  insert: 'income',
  restore: 'income',
  update: 'primary',
  delete: 'expense',
  cancel: 'expense',
  archive: 'muted',
};

function EntryRow({ entry }: { entry: HistoryEntry }) {
  const [open, setOpen] = useState(false);
  const hasChanges = entry.changes.length > 0;
  return (
    <li class="vm-history-entry">
      <button
        type="button"
        class="vm-history-toggle"
        disabled={!hasChanges}
        aria-expanded={hasChanges ? open : undefined}
        onClick={() => setOpen(!open)}
      >
        <span class={`vm-history-dot vm-history-dot-${DOT[entry.action] ?? 'muted'}`} aria-hidden="true" />
        <span class="vm-history-text">
          <span>{entry.summary}</span>
          <span class="vm-history-meta">
            {entry.entityLabel} · {localStampText(entry.at)}
          </span>
        </span>
        {hasChanges &&
          (open ? <ChevronDown size={16} aria-hidden="true" /> : <ChevronRight size={16} aria-hidden="true" />)}
      </button>
      {open && hasChanges && (
        <table class="vm-history-table">
          <thead>
            <tr>
              <th scope="col">Campo</th>
              {entry.action !== 'insert' && <th scope="col">Antes</th>}
              {entry.action !== 'delete' && <th scope="col">Depois</th>}
            </tr>
          </thead>
          <tbody>
            {entry.changes.map((change) => (
              <tr key={change.field}>
                <td>{change.label}</td>
                {entry.action !== 'insert' && <td>{change.old ?? '—'}</td>}
                {entry.action !== 'delete' && <td>{change.new ?? '—'}</td>}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </li>
  );
}

function HistoryList() {
  const [filter, setFilter] = useState<HistoryFilter>({});
  const [entries, setEntries] = useState<HistoryEntry[]>([]);
  const [nextBefore, setNextBefore] = useState<number | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);
  const ticket = useRef(0);

  const load = async (current: HistoryFilter, before?: number) => {
    const mine = ++ticket.current;
    setLoading(true);
    setError(undefined);
    try {
      const page = await settingsCommands.listHistory({
        ...current,
        ...(before !== undefined ? { before } : {}),
        limit: PAGE_SIZE,
      });
      if (mine !== ticket.current) return;
      setEntries((shown) => (before === undefined ? page.entries : [...shown, ...page.entries]));
      setNextBefore(page.nextBefore);
    } catch (err) {
      if (mine === ticket.current) setError(errorText(err));
    } finally {
      if (mine === ticket.current) setLoading(false);
    }
  };

  useEffect(() => {
    void load(filter);
  }, [filter]);

  const merge = (key: keyof HistoryFilter, value: string) => {
    const next = { ...filter };
    if (value) next[key] = value;
    else delete next[key];
    setFilter(next);
  };

  return (
    <>
      <div class="vm-history-filters">
        <div class="vm-field" {...familyOnly}>
          <Label for="vm-history-who">Quem</Label>
          <Select id="vm-history-who" value={filter.userId ?? ''} onChange={(e) => merge('userId', e.currentTarget.value)}>
            <option value="">Todos</option>
            {(family.value?.members ?? []).map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </Select>
        </div>
        <div class="vm-field">
          <Label for="vm-history-what">O quê</Label>
          <Select id="vm-history-what" value={filter.entity ?? ''} onChange={(e) => merge('entity', e.currentTarget.value)}>
            <option value="">Tudo</option>
            {ENTITIES.map(([entity, label]) => (
              <option key={entity} value={entity}>
                {label}
              </option>
            ))}
          </Select>
        </div>
        <div class="vm-field">
          <Label for="vm-history-from">De</Label>
          <Input id="vm-history-from" type="date" value={filter.from ?? ''} onChange={(e) => merge('from', e.currentTarget.value)} />
        </div>
        <div class="vm-field">
          <Label for="vm-history-to">Até</Label>
          <Input id="vm-history-to" type="date" value={filter.to ?? ''} onChange={(e) => merge('to', e.currentTarget.value)} />
        </div>
      </div>
      <ErrorLine text={error} />
      <Card>
        <CardContent>
          {entries.length === 0 && !loading ? (
            <p class="vm-history-empty">
              <History size={16} aria-hidden="true" /> Nada registrado com esses filtros.
            </p>
          ) : (
            <ul class="vm-settings-plain-list" aria-label="Alterações">
              {entries.map((entry) => (
                <EntryRow key={entry.id} entry={entry} />
              ))}
            </ul>
          )}
          {loading && <Loader variant="compact" />}
          {!loading && nextBefore !== null && (
            <div>
              <Button variant="outline" size="sm" onClick={() => void load(filter, nextBefore)}>
                Carregar mais
              </Button>
            </div>
          )}
        </CardContent>
      </Card>
      <p class="vm-settings-note">
        O registro começa na versão 1.7. Valores atualizados sozinhos (cotações, rendimento) ficam de fora.
      </p>
    </>
  );
}

export function HistoryPage() {
  return (
    <>
      <BackToSettings />
      <Page
        title="Histórico de alterações"
        description={`Tudo o que foi criado, alterado ou excluído${familyUse.value ? ', e por quem' : ''}. Clique num item para ver o antes e o depois.`}
      >
        <SettingsColumn wide>
          {isOwner.value ? <HistoryList /> : <p>Só o dono da família vê o histórico.</p>}
        </SettingsColumn>
      </Page>
    </>
  );
}

// Above the entry list: the bar of saved filters (each may carry a period of its own) and the row
// of filters with its panel of further filters. Every change writes one key to the ledger store,
// which keeps only meaningful keys.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Check, Filter, Search, SlidersHorizontal, X } from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import type { Category } from '../../api/categories';
import type { FilterKeys, SavedFilter, SavedPeriod } from '../../api/savedFilters';
import type { TransactionType } from '../../api/transactions';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { choicesByKind, compareNames } from '../../stores/categories';
import * as ledger from '../../stores/ledger';
import * as projectStore from '../../stores/projects';
import { createSavedFilter, removeSavedFilter, savedFilters } from '../../stores/savedFilters';
import { tags } from '../../stores/tags';
import './filters.css';
import { PERIODS, PERIOD_LABELS, activeSaved, cleanFilter, foldedCount, hasFilter, moreCount, periodRange, withKey } from './filters';

const SEARCH_PAUSE_MS = 300;
// Kept the same while the saved filters are not loaded yet.
const NO_SAVED: SavedFilter[] = [];

const TYPES: [TransactionType, string][] = [
  ['expense', 'Despesas'],
  ['income', 'Receitas'],
  ['transfer', 'Transferências'],
  ['investment', 'Aplicações'],
  ['redemption', 'Resgates'],
];

interface FiltersProps {
  accounts: AccountView[];
  categories: Category[];
  members: { userId: string; name: string }[];
  /** Shows a failure of the reload that a change starts. */
  onError: (err: unknown) => void;
}

/** Writes one key to the store's filters. */
function useSetKey(onError: (err: unknown) => void) {
  return <K extends keyof FilterKeys>(key: K, value: FilterKeys[K] | undefined) => {
    ledger.setFilters(withKey(ledger.ledgerFilters.value, key, value)).catch(onError);
  };
}

export function EntryFilters(props: FiltersProps) {
  return (
    <div class="vm-filters">
      <SavedFiltersBar onError={props.onError} />
      <FilterRow {...props} />
    </div>
  );
}

function SavedFiltersBar({ onError }: { onError: (err: unknown) => void }) {
  const list = savedFilters.value ?? NO_SAVED;
  const [saving, setSaving] = useState(false);
  const [name, setName] = useState('');
  const [period, setPeriod] = useState<SavedPeriod | ''>('');
  const action = useAction();

  const filters = ledger.ledgerFilters.value;
  const range = ledger.ledgerRange.value;
  const filtered = hasFilter(filters);
  if (list.length === 0 && !filtered && !range && !saving) return null;
  const active = activeSaved(list, filters, range);

  const apply = (saved: SavedFilter) => {
    const chosen = saved.period ? periodRange(saved.period, today()) : null;
    ledger.setView(cleanFilter(saved.filter), chosen).catch(onError);
  };
  const clear = () => {
    (range ? ledger.setView({}, null) : ledger.setFilters({})).catch(onError);
  };
  const close = () => {
    setSaving(false);
    setName('');
    setPeriod('');
    action.clear();
  };
  const save = async (e: Event) => {
    e.preventDefault();
    if (name.trim() === '') {
      action.fail('Dê um nome para o filtro.');
      return;
    }
    const input = { name, period: period || null, filter: cleanFilter(ledger.ledgerFilters.value) };
    if (await action.run(() => createSavedFilter(input))) close();
  };

  return (
    <div class="vm-saved-filters">
      <div class="vm-saved-bar" role="toolbar" aria-label="Filtros salvos">
        <Filter size={15} aria-hidden="true" class="vm-muted" />
        {list.map((saved) => (
          <span key={saved.id} class={saved === active ? 'vm-saved-chip vm-saved-chip-active' : 'vm-saved-chip'}>
            <button type="button" class="vm-saved-apply" aria-pressed={saved === active} onClick={() => apply(saved)}>
              {saved.name}
              {saved.period && ` · ${PERIOD_LABELS[saved.period]}`}
            </button>
            <button
              type="button"
              class="vm-saved-delete"
              aria-label={`Excluir o filtro ${saved.name}`}
              title={`Excluir o filtro ${saved.name}`}
              onClick={() => removeSavedFilter(saved.id).catch(() => undefined)}
            >
              <X size={12} aria-hidden="true" />
            </button>
          </span>
        ))}
        {(filtered || range) && (
          <Button size="sm" variant="ghost" onClick={clear}>
            Limpar filtros
          </Button>
        )}
        {filtered && !active && !saving && (
          <Button size="sm" variant="outline" onClick={() => setSaving(true)}>
            Salvar este filtro
          </Button>
        )}
      </div>
      {saving && (
        <form class="vm-saved-form" onSubmit={save} noValidate>
          <div class="vm-field">
            <label class="vm-label" for="filtro-nome">
              Nome
            </label>
            <Input id="filtro-nome" maxLength={60} placeholder="Mercado acima de R$ 200" value={name} onInput={(e) => setName(e.currentTarget.value)} autoFocus />
          </div>
          <div class="vm-field">
            <label class="vm-label" for="filtro-periodo">
              Período
            </label>
            <Select id="filtro-periodo" value={period} onChange={(e) => setPeriod(e.currentTarget.value as SavedPeriod | '')}>
              <option value="">O mês aberto</option>
              {PERIODS.map((p) => (
                <option key={p} value={p}>
                  {PERIOD_LABELS[p]}
                </option>
              ))}
            </Select>
          </div>
          <div class="vm-saved-form-actions">
            <Button type="submit" size="sm" disabled={action.busy}>
              Salvar
            </Button>
            <Button size="sm" variant="outline" onClick={close}>
              Cancelar
            </Button>
          </div>
          <ErrorLine text={action.error} />
        </form>
      )}
    </div>
  );
}

// The drop-downs are named by their title, not by a label, so that they never answer for the
// entry form's fields of the same name.
function FilterRow({ accounts, categories, members, onError }: FiltersProps) {
  const filters = ledger.ledgerFilters.value;
  const setKey = useSetKey(onError);
  const [more, setMore] = useState(false);
  const [unfolded, setUnfolded] = useState(false);
  const folded = foldedCount(filters);
  const tagList = tags.value ?? [];
  const count = moreCount(filters);
  const byPath = choicesByKind(categories, categories);
  const choose = (key: keyof FilterKeys) => (e: Event) => setKey(key, (e.currentTarget as HTMLSelectElement).value || undefined);

  return (
    <div class={unfolded ? 'vm-filter-area vm-filter-unfolded' : 'vm-filter-area'}>
      <div class="vm-filter-row">
        <SearchBox onError={onError} />
        <Button size="sm" variant={unfolded ? 'default' : 'outline'} class="vm-filter-toggle" aria-expanded={unfolded} onClick={() => setUnfolded(!unfolded)}>
          <Filter size={14} aria-hidden="true" /> Filtros{folded > 0 && ` (${folded})`}
        </Button>
        {/* On a phone the rest folds behind "Filtros", so that the entries start on the first screen. */}
        <div class="vm-filter-fold">
          <Select title="Tipo" class="vm-filter-select" value={filters.type ?? ''} onChange={choose('type')}>
            <option value="">Todos os tipos</option>
            {TYPES.map(([type, label]) => (
              <option key={type} value={type}>
                {label}
              </option>
            ))}
          </Select>
          <Select title="Conta" class="vm-filter-select" value={filters.accountId ?? ''} onChange={choose('accountId')}>
            <option value="">Todas as contas</option>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
          </Select>
          <Select title="Categoria" class="vm-filter-select" value={filters.categoryId ?? ''} onChange={choose('categoryId')}>
            <option value="">Todas as categorias</option>
            {byPath.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </Select>
          <Select title="Responsável" class="vm-filter-select" value={filters.responsibleUserId ?? ''} onChange={choose('responsibleUserId')} {...familyOnly}>
            <option value="">Todos os responsáveis</option>
            {members.map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </Select>
          <label class="vm-check">
            <input type="checkbox" checked={!!filters.includeCancelled} onChange={(e) => setKey('includeCancelled', e.currentTarget.checked)} />
            Cancelados
          </label>
          <label class="vm-check">
            <input type="checkbox" checked={!!filters.unreconciled} onChange={(e) => setKey('unreconciled', e.currentTarget.checked)} />
            Não conferidos
          </label>
          {tagList.length > 0 && (
            <Select title="Tag" class="vm-filter-select" value={filters.tagId ?? ''} onChange={choose('tagId')}>
              <option value="">Todas as tags</option>
              {tagList.map((t) => (
                <option key={t.id} value={t.id}>
                  #{t.name}
                </option>
              ))}
            </Select>
          )}
          <Button size="sm" variant={more ? 'default' : 'outline'} aria-expanded={more} onClick={() => setMore(!more)}>
            <SlidersHorizontal size={14} aria-hidden="true" /> Mais filtros{count > 0 && ` (${count})`}
          </Button>
        </div>
      </div>
      {more && <MoreFilters categories={categories} members={members} onError={onError} />}
    </div>
  );
}

/** The search box: its own text, written to the store after a pause in typing. */
function SearchBox({ onError }: { onError: (err: unknown) => void }) {
  const stored = ledger.ledgerFilters.value.search ?? '';
  const [text, setText] = useState(stored);
  const written = useRef(stored);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  // Follows the store when something else changed the search (clearing, a saved filter).
  useEffect(() => {
    if (stored !== written.current) {
      written.current = stored;
      setText(stored);
    }
  }, [stored]);
  useEffect(() => () => clearTimeout(timer.current), []);
  const typed = (value: string) => {
    setText(value);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      const current = ledger.ledgerFilters.value.search ?? '';
      if (value === current) return;
      written.current = value;
      ledger.setFilters(withKey(ledger.ledgerFilters.value, 'search', value)).catch(onError);
    }, SEARCH_PAUSE_MS);
  };
  return (
    <div class="vm-filter-search">
      <Search size={15} aria-hidden="true" class="vm-filter-search-icon" />
      <Input aria-label="Buscar" placeholder="Buscar descrição ou observação" value={text} onInput={(e) => typed(e.currentTarget.value)} />
    </div>
  );
}

/** A bound of the amount: its own text, applied when the box loses focus. */
function BoundBox({ bound, label, placeholder, onError }: { bound: 'amountMin' | 'amountMax'; label: string; placeholder: string; onError: (err: unknown) => void }) {
  const stored = ledger.ledgerFilters.value[bound];
  const shown = stored === undefined || stored === null ? '' : formatMoney(stored, { symbol: false });
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const apply = () => {
    const value = text.trim() === '' ? undefined : parseMoney(text);
    const next = value === undefined || value < 0 ? undefined : value;
    if (next === (stored ?? undefined)) {
      setText(shown);
      return;
    }
    ledger.setFilters(withKey(ledger.ledgerFilters.value, bound, next)).catch(onError);
  };
  return (
    <Input aria-label={label} class="vm-filter-bound" inputMode="decimal" placeholder={placeholder} value={text} onInput={(e) => setText(e.currentTarget.value)} onBlur={apply} />
  );
}

function MoreFilters({ categories, members, onError }: { categories: Category[]; members: { userId: string; name: string }[]; onError: (err: unknown) => void }) {
  const filters = ledger.ledgerFilters.value;
  const setKey = useSetKey(onError);
  useEffect(() => {
    projectStore.load().catch(() => undefined);
  }, []);
  const projects = projectStore.projects.value ?? [];
  const mains = categories.filter((c) => c.parentId === null).sort((a, b) => compareNames(a.name, b.name));
  const chosen = filters.categoryIds ?? [];
  const toggle = (id: string) =>
    setKey('categoryIds', chosen.includes(id) ? chosen.filter((c) => c !== id) : [...chosen, id]);
  const flag = (key: 'withAttachment' | 'shared' | 'uncategorized' | 'withBoleto', label: string, family = false) => (
    <label class="vm-check" {...(family ? familyOnly : {})}>
      <input type="checkbox" checked={!!filters[key]} onChange={(e) => setKey(key, e.currentTarget.checked)} />
      {label}
    </label>
  );

  return (
    <div class="vm-filter-more">
      <div class="vm-filter-more-line">
        <div class="vm-field">
          <span class="vm-label">Valor entre (R$)</span>
          <div class="vm-filter-bounds">
            <BoundBox bound="amountMin" label="Valor mínimo" placeholder="mín." onError={onError} />
            <span class="vm-muted">e</span>
            <BoundBox bound="amountMax" label="Valor máximo" placeholder="máx." onError={onError} />
          </div>
        </div>
        <div class="vm-field">
          <span class="vm-label" aria-hidden="true">
            Projeto
          </span>
          <Select title="Projeto" value={filters.projectId ?? ''} onChange={(e) => setKey('projectId', e.currentTarget.value || undefined)}>
            <option value="">Todos</option>
            {projects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </Select>
        </div>
        <div class="vm-field" {...familyOnly}>
          <span class="vm-label" aria-hidden="true">
            Lançado por
          </span>
          <Select title="Lançado por" value={filters.createdBy ?? ''} onChange={(e) => setKey('createdBy', e.currentTarget.value || undefined)}>
            <option value="">Qualquer pessoa</option>
            {members.map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </Select>
        </div>
      </div>
      <div class="vm-filter-flags">
        {flag('withAttachment', 'Com comprovante')}
        {flag('shared', 'Divididos com a família', true)}
        {flag('uncategorized', 'Sem categoria')}
        {flag('withBoleto', 'Com boleto')}
      </div>
      {mains.length > 0 && (
        <div class="vm-filter-cats">
          <span class="vm-label">Categorias (as subcategorias entram junto)</span>
          <div class="vm-filter-chips">
            {mains.map((c) => {
              const on = chosen.includes(c.id);
              return (
                <button key={c.id} type="button" class={on ? 'vm-filter-chip vm-filter-chip-on' : 'vm-filter-chip'} aria-pressed={on} onClick={() => toggle(c.id)}>
                  {on && <Check size={12} aria-hidden="true" />}
                  {c.name}
                  {c.kind === 'income' && ' · receita'}
                </button>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}

// The header's search: screens by name and keywords at once, the ledger's entries after a pause.
import type { JSX } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ArrowRight, LoaderCircle, Search } from 'lucide-preact';
import { type TransactionView, transactionCommands } from '../api/transactions';
import { Money } from '../components/Money';
import { formatDate, monthOf, today } from '../lib/dates';
import { navigate } from '../lib/router';
import {
  ENTRY_SEARCH_DELAY_MS,
  MAX_ENTRIES,
  MIN_SEARCH_LENGTH,
  type SearchScreen,
  entryDisplayAmount,
  entrySearchFilter,
  matchScreens,
} from '../lib/search';
import { showEntriesFound } from '../stores/ledger';

/** Leaving the box closes the results after this pause, so that a click on one still lands. */
const CLOSE_DELAY_MS = 150;
const LIST_ID = 'vm-search-results';

const searchInput: { current: HTMLInputElement | null } = { current: null };

/** Focuses the search box and selects its text (Ctrl+K and "/"). */
export function focusSearch(): void {
  const input = searchInput.current;
  if (!input) return;
  input.focus();
  input.select();
}

type Result = { kind: 'screen'; screen: SearchScreen } | { kind: 'entry'; entry: TransactionView };

/** The entries found for one text, or null while they are awaited. */
type EntriesFound = { text: string; items: TransactionView[] } | null;

export function GlobalSearch() {
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [focused, setFocused] = useState(false);
  const [entries, setEntries] = useState<EntriesFound>(null);
  const [highlight, setHighlight] = useState(0);
  const closing = useRef<ReturnType<typeof setTimeout>>();
  const trimmed = text.trim();
  const active = trimmed.length >= MIN_SEARCH_LENGTH;

  useEffect(() => {
    searchInput.current = input.current;
    return () => {
      searchInput.current = null;
      clearTimeout(closing.current);
    };
  }, []);

  // A newer text cancels the wait and drops the answer for an older one.
  useEffect(() => {
    setEntries(null);
    if (!active) return;
    let live = true;
    const timer = setTimeout(() => {
      transactionCommands
        .list(entrySearchFilter(trimmed, today()))
        .then((found) => found.slice(0, MAX_ENTRIES))
        .catch(() => [] as TransactionView[])
        .then((items) => {
          if (live) setEntries({ text: trimmed, items });
        });
    }, ENTRY_SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [trimmed]);

  const screens = useMemo(() => (active ? matchScreens(trimmed) : []), [trimmed]);
  const found = entries?.text === trimmed ? entries.items : null;
  const results: Result[] = [
    ...screens.map((screen): Result => ({ kind: 'screen', screen })),
    ...(found ?? []).map((entry): Result => ({ kind: 'entry', entry })),
  ];
  const open = focused && active;
  const shown = Math.min(highlight, Math.max(results.length - 1, 0));

  useEffect(() => setHighlight(0), [trimmed]);

  const finish = () => {
    setText('');
    input.current?.blur();
  };

  const choose = (result: Result) => {
    if (result.kind === 'screen') {
      navigate(result.screen.path);
    } else {
      // The ledger page shows a failed load itself when it opens; here only the answer is awaited.
      showEntriesFound(trimmed, monthOf(result.entry.date)).catch(() => undefined);
      navigate('/lancamentos');
    }
    finish();
  };

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      setText('');
    } else if (!open || results.length === 0) {
      return;
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      setHighlight((shown + 1) % results.length);
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((shown - 1 + results.length) % results.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      choose(results[shown]);
    }
  };

  const optionId = (index: number) => `vm-search-option-${index}`;
  const option = (result: Result, index: number) => (
    <li
      key={result.kind === 'screen' ? `s${result.screen.path}` : `e${result.entry.id}`}
      id={optionId(index)}
      role="option"
      aria-selected={index === shown}
      class={index === shown ? 'vm-search-option vm-highlighted' : 'vm-search-option'}
      onMouseDown={(event) => event.preventDefault()}
      onMouseEnter={() => setHighlight(index)}
      onClick={() => choose(result)}
    >
      {result.kind === 'screen' ? (
        <>
          <ArrowRight size={16} class="vm-muted" aria-hidden="true" />
          <span class="vm-search-label">{result.screen.label}</span>
          <span class="vm-search-kind">tela</span>
        </>
      ) : (
        <>
          <span class="vm-search-date">{formatDate(result.entry.date)}</span>
          <span class="vm-search-label vm-ellipsis">{result.entry.description}</span>
          <Money value={entryDisplayAmount(result.entry)} />
        </>
      )}
    </li>
  );

  return (
    <div class="vm-search">
      <Search size={16} class="vm-search-icon" aria-hidden="true" />
      <input
        ref={input}
        class="vm-input vm-search-input"
        type="text"
        role="combobox"
        autocomplete="off"
        spellcheck={false}
        aria-label="Buscar lançamentos e telas"
        aria-autocomplete="list"
        aria-expanded={open}
        aria-controls={LIST_ID}
        aria-activedescendant={open && results.length > 0 ? optionId(shown) : undefined}
        placeholder="Buscar lançamentos, telas…"
        value={text}
        onInput={(event) => {
          setText(event.currentTarget.value);
          setFocused(true);
        }}
        onFocus={() => {
          clearTimeout(closing.current);
          setFocused(true);
        }}
        onBlur={() => {
          clearTimeout(closing.current);
          closing.current = setTimeout(() => setFocused(false), CLOSE_DELAY_MS);
        }}
        onKeyDown={onKeyDown}
      />
      <kbd class="vm-search-hint" aria-hidden="true">
        Ctrl K
      </kbd>
      {open && (
        <div class="vm-search-popup">
          <ul id={LIST_ID} role="listbox" aria-label="Resultados da busca" class="vm-search-list">
            {results.map(option)}
          </ul>
          {found === null && (
            <p class="vm-search-status" role="status">
              <LoaderCircle size={14} class="vm-spin" aria-hidden="true" /> Procurando lançamentos…
            </p>
          )}
          {found !== null && results.length === 0 && (
            <p class="vm-search-status">Nada encontrado para “{trimmed}”.</p>
          )}
        </div>
      )}
    </div>
  );
}

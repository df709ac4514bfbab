// "/lancamentos": the entries of one month grouped by day, with the month's income, expense and
// result; new entries, duplicates and repeats open the entry form at the top, and each row edits,
// cancels and reconciles its entry.
import { useCallback, useEffect, useState } from 'preact/hooks';
import { Barcode, ChevronLeft, ChevronRight, FileUp, Plus, Repeat, Scale, TrendingDown, TrendingUp, TriangleAlert, Users } from 'lucide-preact';
import type { TransactionView } from '../../api/transactions';
import { Button, ButtonLink } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { OverdueBanner } from '../../components/notices/OverdueBanner';
import { Page } from '../../components/Page';
import { StatCard } from '../../components/StatCard';
import { familyOnly } from '../../components/markers';
import { addMonthsToMonth, formatDate, monthLabel, monthOf, today } from '../../lib/dates';
import { useGrowingCount } from '../../lib/growing';
import { formatMoney } from '../../lib/format';
import { href, parseHash, place } from '../../lib/router';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import * as cards from '../../stores/cards';
import { categories, loadCategories } from '../../stores/categories';
import { family } from '../../stores/family';
import * as ledger from '../../stores/ledger';
import { loadSavedFilters } from '../../stores/savedFilters';
import { loadTags } from '../../stores/tags';
import { BoletoCard } from './BoletoCard';
import { BulkBar } from './BulkBar';
import { EntryFilters } from './EntryFilters';
import { EntryForm } from './EntryForm';
import { EntryRow } from './EntryRow';
import { saveNew } from './entrySubmit';
import { type CopyKind, type EntryDraft, draftFrom, newEntryDraft } from './entryDraft';
import './entries.css';

// Kept the same from one drawing to the next, so the rows already drawn are not drawn again.
const NO_CARDS: never[] = [];
const NO_MEMBERS: never[] = [];

/** Consecutive entries of the same date. */
function byDay(items: TransactionView[]): { date: string; entries: TransactionView[] }[] {
  const groups: { date: string; entries: TransactionView[] }[] = [];
  for (const entry of items) {
    const last = groups[groups.length - 1];
    if (last && last.date === entry.date) last.entries.push(entry);
    else groups.push({ date: entry.date, entries: [entry] });
  }
  return groups;
}

/** Removes `novo` and `tag` from the address without a new history entry. */
function dropQuery(): void {
  const hash = window.location.hash;
  const at = hash.indexOf('?');
  if (at < 0) return;
  const query = new URLSearchParams(hash.slice(at + 1));
  query.delete('novo');
  query.delete('tag');
  const rest = query.toString();
  history.replaceState(history.state, '', `${hash.slice(0, at)}${rest ? `?${rest}` : ''}`);
}

export function EntriesPage() {
  const [failure, setFailure] = useState<string | null>(null);
  // A draft of its own object each time, so a second duplicate rebuilds the form.
  const [draft, setDraft] = useState<EntryDraft | null>(null);
  const [boletoOpen, setBoletoOpen] = useState(false);
  // One text at a time above the summary, until "Ok" or the next entry; a warning (a purchase past
  // the card's limit, a project not set) in amber.
  const [notice, setNotice] = useState<{ text: string; warning: boolean } | null>(null);
  // Selection mode and the ids chosen in it, in the order they were chosen.
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<string[]>([]);

  const fail = (err: unknown) => setFailure(errorText(err));
  useEffect(() => {
    Promise.all([ledger.load(), accounts.load(), loadCategories(), loadTags(), cards.load()]).catch(fail);
    // The bar of saved filters shows nothing when they cannot be read.
    loadSavedFilters().catch(() => undefined);
  }, []);
  // "?novo" opens a fresh form and "?tag=" filters by a tag; both leave the address at once.
  const queryText = place.value.query.toString();
  useEffect(() => {
    const query = place.value.query;
    const opening = query.has('novo');
    const tag = query.get('tag');
    if (!opening && tag === null) return;
    dropQuery();
    place.value = parseHash(window.location.hash);
    if (opening) setDraft(newEntryDraft(ledger.ledgerMonth.value, today()));
    if (tag !== null && tag !== ledger.ledgerFilters.value.tagId) {
      ledger.setFilters({ ...ledger.ledgerFilters.value, tagId: tag }).catch(fail);
    }
  }, [queryText]);

  const month = ledger.ledgerMonth.value;
  const range = ledger.ledgerRange.value;
  const activeAccounts = (accounts.overview.value?.accounts ?? []).filter((a) => a.active);
  const hasAccount = activeAccounts.length > 0;
  const label = range ? `${range.label ?? ''} (${formatDate(range.from)} a ${formatDate(range.to)})` : monthLabel(month);
  // A month of a thousand entries is drawn a slice at a time (the first at once).
  const view = `${month}|${range?.from ?? ''}|${range?.to ?? ''}|${JSON.stringify(ledger.ledgerFilters.value)}`;
  const drawn = useGrowingCount(ledger.ledgerItems.value?.length ?? 0, view);

  const move = (by: number) => {
    setFailure(null);
    ledger.setMonth(addMonthsToMonth(month, by)).catch(fail);
  };
  const openCopy = useCallback((kind: CopyKind, entry: TransactionView) => {
    setDraft(draftFrom(entry, kind, today()));
    document.querySelector('.vm-main')?.scrollTo({ top: 0, behavior: 'smooth' });
  }, []);
  const pick = useCallback((id: string) => setSelected((now) => (now.includes(id) ? now.filter((x) => x !== id) : [...now, id])), []);

  const header = (
    <div class="vm-entries-head">
      <div class="vm-entries-nav">
        <Button size="icon" variant="outline" aria-label="Mês anterior" title="Mês anterior" onClick={() => move(-1)}>
          <ChevronLeft size={16} aria-hidden="true" />
        </Button>
        <span class="vm-entries-period" aria-live="polite">
          {label}
        </span>
        <Button size="icon" variant="outline" aria-label="Próximo mês" title="Próximo mês" onClick={() => move(1)}>
          <ChevronRight size={16} aria-hidden="true" />
        </Button>
      </div>
      <div class="vm-entries-links">
        <ButtonLink size="sm" variant="ghost" href={href('/lancamentos/recorrentes')}>
          <Repeat size={15} aria-hidden="true" /> Recorrentes
        </ButtonLink>
        <ButtonLink size="sm" variant="ghost" href={href('/lancamentos/divisao')} {...familyOnly}>
          <Users size={15} aria-hidden="true" /> Divisão
        </ButtonLink>
        <ButtonLink size="sm" variant="ghost" href={href('/configuracoes/dados')}>
          <FileUp size={15} aria-hidden="true" /> Importar extrato
        </ButtonLink>
        {!boletoOpen && hasAccount && (
          <Button size="sm" variant="ghost" title="Lançar um boleto pela linha digitável" onClick={() => setBoletoOpen(true)}>
            <Barcode size={15} aria-hidden="true" /> Boleto
          </Button>
        )}
        {!draft && hasAccount && (
          <Button size="sm" title="Novo lançamento (Ctrl+N)" onClick={() => setDraft(newEntryDraft(month, today()))}>
            <Plus size={15} aria-hidden="true" /> Novo lançamento
          </Button>
        )}
      </div>
    </div>
  );

  let body;
  const list = categories.value;
  if (failure) body = <ErrorLine text={failure} />;
  else if (!accounts.overview.value || !list) body = <Loader />;
  else if (!hasAccount) {
    body = (
      <Card>
        <CardContent class="vm-entries-empty">
          <p>Para lançar receitas e despesas, cadastre primeiro uma conta.</p>
          <ButtonLink size="sm" href={href('/contas')}>
            Ir para Contas
          </ButtonLink>
        </CardContent>
      </Card>
    );
  } else {
    const members = family.value?.members ?? NO_MEMBERS;
    const allAccounts = accounts.overview.value.accounts;
    const cardList = cards.overview.value?.cards ?? NO_CARDS;
    const summary = ledger.ledgerSummary.value;
    const items = ledger.ledgerItems.value;
    const period = range ? 'período' : 'mês';
    const selectable = (items ?? []).filter((e) => e.status !== 'cancelled').map((e) => e.id);
    body = (
      <>
        {notice && (
          <div class={notice.warning ? 'vm-entries-notice vm-entries-notice-warning' : 'vm-entries-notice'} role="status">
            <span>
              {notice.warning && <TriangleAlert size={15} aria-hidden="true" class="vm-entries-notice-icon" />}
              {notice.text}
            </span>
            <Button size="sm" variant="outline" onClick={() => setNotice(null)}>
              Ok
            </Button>
          </div>
        )}
        {summary && (
          <div class="vm-entries-stats">
            <StatCard icon={TrendingUp} tone="income" label={`Receitas do ${period}`} value={<span class="vm-money vm-income">{formatMoney(summary.income)}</span>} />
            <StatCard icon={TrendingDown} tone="expense" label={`Despesas do ${period}`} value={<span class="vm-money vm-expense">{formatMoney(summary.expense)}</span>} />
            <StatCard
              icon={Scale}
              tone={summary.net < 0 ? 'expense' : 'brand'}
              label="Resultado"
              value={<span class={summary.net < 0 ? 'vm-money vm-expense' : 'vm-money'}>{formatMoney(summary.net)}</span>}
            />
          </div>
        )}
        {boletoOpen && (
          <BoletoCard
            accounts={allAccounts}
            categories={list}
            onClose={(due) => {
              setBoletoOpen(false);
              if (!due) return;
              setNotice({ text: `Boleto lançado como previsto para ${formatDate(due)}.`, warning: false });
              (monthOf(due) !== ledger.ledgerMonth.value ? ledger.setMonth(monthOf(due)) : ledger.load()).catch(fail);
            }}
          />
        )}
        {draft && (
          <Card>
            <CardHeader>
              <CardTitle>Novo lançamento</CardTitle>
              {!list.some((c) => c.active) && (
                <CardDescription>
                  Você ainda não tem categorias. <a href={href('/configuracoes/categorias')}>Cadastrar categorias</a>
                </CardDescription>
              )}
            </CardHeader>
            <CardContent>
              <EntryForm
                key={draft}
                idPrefix="lanc-novo"
                initial={draft}
                accounts={allAccounts}
                cards={cardList}
                categories={list}
                members={members}
                submitLabel="Lançar"
                onSubmit={async (submit) => {
                  const said = await saveNew(submit);
                  setNotice(said ? { text: said, warning: true } : null);
                }}
                onClose={() => setDraft(null)}
              />
            </CardContent>
          </Card>
        )}
        <Card>
          <CardContent class="vm-entries-list-card">
            <EntryFilters accounts={allAccounts} categories={list} members={members} onError={fail} />
            {items !== null && items.length > 0 && (
              <Button
                size="sm"
                variant="ghost"
                class="vm-entries-select"
                onClick={() => {
                  setSelecting(!selecting);
                  setSelected([]);
                }}
              >
                {selecting ? 'Sair da seleção' : 'Selecionar vários'}
              </Button>
            )}
            {selecting && (
              <BulkBar
                selected={selected}
                selectable={selectable}
                onSelectAll={() => setSelected([...selected, ...selectable.filter((id) => !selected.includes(id))])}
                onClear={() => setSelected([])}
                accounts={allAccounts}
                categories={list}
                members={members}
              />
            )}
            {items === null ? (
              <Loader />
            ) : items.length === 0 ? (
              <p class="vm-muted">
                Nenhum lançamento em {(range ? range.label ?? '' : monthLabel(month)).toLocaleLowerCase('pt-BR')} com esses filtros.
              </p>
            ) : (
              byDay(items.slice(0, drawn)).map((group) => (
                <section key={group.date} class="vm-entries-day">
                  <h2 class="vm-entries-date">{formatDate(group.date)}</h2>
                  <ul class="vm-entries-list" aria-label={`Lançamentos de ${formatDate(group.date)}`}>
                    {group.entries.map((e) => (
                      <EntryRow
                        key={e.id}
                        entry={e}
                        accounts={allAccounts}
                        cards={cardList}
                        categories={list}
                        members={members}
                        today={today()}
                        onCopy={openCopy}
                        picked={selecting ? selected.includes(e.id) : undefined}
                        onPick={pick}
                      />
                    ))}
                  </ul>
                </section>
              ))
            )}
          </CardContent>
        </Card>
      </>
    );
  }

  return (
    <Page title="Lançamentos">
      {header}
      {/* Outside the body, so that its count is read as the page opens, beside the page's reads. */}
      <OverdueBanner onSettled={() => ledger.load().catch(fail)} />
      {body}
    </Page>
  );
}

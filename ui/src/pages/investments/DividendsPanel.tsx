// The income an investment paid (dividends, JCP, fund income): the form that records it into an
// account as income, and the list with its undo. Reloads whenever the dividend total changes.
import { useEffect, useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import {
  type CategoryChoice,
  type DividendKind,
  type DividendRow,
  type InvestmentView,
  investmentCommands,
  listCategories,
} from '../../api/investments';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { useAction } from '../../lib/action';
import { formatDate, today } from '../../lib/dates';
import * as investments from '../../stores/investments';
import {
  DIVIDEND_KINDS,
  type DividendDraft,
  checkDividendDraft,
  defaultDividendCategory,
  dividendKindLabel,
} from './investmentDraft';

interface DividendsPanelProps {
  investment: InvestmentView;
  accounts: AccountView[];
}

export function DividendsPanel({ investment: i, accounts }: DividendsPanelProps) {
  const [categories, setCategories] = useState<CategoryChoice[] | null>(null);
  const [rows, setRows] = useState<DividendRow[] | null>(null);
  const [draft, setDraft] = useState<DividendDraft>(() => ({
    kind: (i.type === 'reit' ? 'income' : 'dividend') as DividendKind,
    amount: '',
    date: today(),
    accountId: accounts[0]?.id ?? '',
    categoryId: '',
  }));
  const form = useAction();
  const list = useAction();
  const id = (name: string) => `provento-${i.id}-${name}`;
  const text = (key: keyof DividendDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  useEffect(() => {
    listCategories().then(
      (all) => {
        const income = all.filter((c) => c.active && c.kind === 'income');
        setCategories(income);
        const chosen = defaultDividendCategory(income);
        if (chosen) setDraft((d) => (d.categoryId ? d : { ...d, categoryId: chosen }));
      },
      () => setCategories([]),
    );
  }, []);

  useEffect(() => {
    let current = true;
    setRows(null);
    investmentCommands.dividends(i.id).then(
      (answer) => current && setRows(answer),
      () => current && setRows([]),
    );
    return () => {
      current = false;
    };
  }, [i.id, i.dividendsTotal]);

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkDividendDraft(draft);
    if ('error' in checked) {
      form.fail(checked.error);
      return;
    }
    if (await form.run(() => investments.addDividend(i.id, checked.input))) setDraft((d) => ({ ...d, amount: '' }));
  }

  return (
    <section class="vm-inv-panel" aria-label={`Proventos de ${i.name}`}>
      <p class="vm-inv-panel-title">Proventos</p>
      <p class="vm-hint">O provento entra como receita na conta escolhida e soma ao resultado do investimento.</p>
      <form onSubmit={submit} noValidate class="vm-inv-dividend-form">
        <div class="vm-form-grid">
          <Field label="Tipo" id={id('kind')}>
            <Select id={id('kind')} value={draft.kind} onChange={text('kind')}>
              {DIVIDEND_KINDS.map((k) => (
                <option key={k.value} value={k.value}>
                  {k.label}
                </option>
              ))}
            </Select>
          </Field>
          <Field label="Valor (R$)" id={id('amount')}>
            <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} />
          </Field>
          <Field label="Data" id={id('date')}>
            <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} />
          </Field>
          <Field label="Entrou na conta" id={id('account')}>
            <Select id={id('account')} value={draft.accountId} onChange={text('accountId')}>
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name}
                </option>
              ))}
            </Select>
          </Field>
          <Field label="Categoria" id={id('category')}>
            <Select id={id('category')} value={draft.categoryId} onChange={text('categoryId')}>
              <option value="">Escolha…</option>
              {(categories ?? []).map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </Select>
          </Field>
        </div>
        <ErrorLine text={form.error} />
        <div class="vm-form-actions">
          <Button type="submit" disabled={form.busy}>
            Lançar provento
          </Button>
        </div>
      </form>
      {rows === null ? (
        <Skeleton height="20px" />
      ) : rows.length === 0 ? (
        <p class="vm-muted">Nenhum provento lançado ainda.</p>
      ) : (
        <ul class="vm-inv-moves">
          {rows.map((d) => (
            <li key={d.id} class="vm-inv-move">
              <span class="vm-inv-move-text">
                {formatDate(d.date)} {dividendKindLabel(d.kind)}
                {d.accountName && ` · entrou em ${d.accountName}`}
              </span>
              <span class="vm-inv-move-side">
                <Money value={d.amount} signed />
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={list.busy}
                  title="Desfazer: cancela a receita na conta"
                  onClick={() => list.run(() => investments.undoDividend(d.id))}
                >
                  Desfazer
                </Button>
              </span>
            </li>
          ))}
        </ul>
      )}
      <ErrorLine text={list.error} />
    </section>
  );
}

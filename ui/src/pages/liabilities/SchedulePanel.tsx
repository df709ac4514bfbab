// The installment table of a debt amortized by Price or SAC, what is still owed, the extra
// amortizations (the latest can be undone) and the form of a new one with its live preview.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Check } from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import {
  type CategoryChoice,
  type ExtraSimulation,
  type LiabilityView,
  type ScheduleView,
  liabilityCommands,
} from '../../api/liabilities';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { Skeleton } from '../../components/Skeleton';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate, today } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { errorText } from '../../lib/text';
import * as liabilities from '../../stores/liabilities';
import { EXTRA_CATEGORY_PARTS, EXTRA_MODES, type ExtraDraft, checkExtraDraft, defaultCategory } from './liabilityDraft';

/** How long the preview waits after the last change, in milliseconds. */
const PREVIEW_DELAY_MS = 250;

interface ScheduleProps {
  liability: LiabilityView;
  accounts: AccountView[];
  categories: CategoryChoice[];
}

export function SchedulePanel({ liability: l, accounts, categories }: ScheduleProps) {
  const [view, setView] = useState<ScheduleView | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [showPaid, setShowPaid] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const undo = useAction();
  useEffect(() => {
    let current = true;
    setFailure(null);
    liabilityCommands.schedule(l.id).then(
      (answer) => current && setView(answer),
      (err) => {
        if (!current) return;
        setView(null);
        setFailure(errorText(err));
      },
    );
    return () => {
      current = false;
    };
  }, [l.id, l.currentBalance, l.paidInstallments, l.totalInstallments]);

  const canAmortize = l.active && l.currentBalance > 0;
  const paidCount = view ? view.rows.filter((r) => r.paid).length : 0;
  const rows = view ? view.rows.filter((r) => showPaid || !r.paid) : [];
  const latest = view?.extras.find((e) => !e.cancelled);
  return (
    <section class="vm-debt-panel" aria-label={`Tabela e amortização extra de ${l.name}`}>
      {failure ? (
        <p class="vm-expense" role="alert">
          {failure}
        </p>
      ) : view === null ? (
        <div class="vm-debt-skeleton">
          <Skeleton width="60%" height="16px" />
          <Skeleton width="100%" height="120px" />
        </div>
      ) : (
        <>
          <div class="vm-debt-summary">
            <span>
              Juros que faltam: <span class={MONEY}>{formatMoney(view.futureInterest)}</span>
            </span>
            <span>
              Total a pagar: <span class={MONEY}>{formatMoney(view.futureTotal)}</span>
            </span>
            {view.endDate && <span>Última parcela em {formatDate(view.endDate)}</span>}
            {canAmortize && !formOpen && (
              <Button size="sm" variant="outline" onClick={() => setFormOpen(true)}>
                Amortizar
              </Button>
            )}
          </div>
          {formOpen && (
            <ExtraForm liability={l} accounts={accounts} categories={categories} onClose={() => setFormOpen(false)} />
          )}
          {view.extras.length > 0 && (
            <ul class="vm-debt-extras" aria-label="Amortizações extras">
              {view.extras.map((e) => (
                <li key={e.id} class={e.cancelled ? 'vm-debt-extra vm-debt-extra-cancelled' : 'vm-debt-extra'}>
                  <span>
                    {formatDate(e.date)} · <span class={MONEY}>{formatMoney(e.amount)}</span> ·{' '}
                    {e.mode === 'installment' ? 'reduziu a parcela' : 'reduziu o prazo'} · economia de{' '}
                    <span class={MONEY}>{formatMoney(e.interestSaved)}</span>
                  </span>
                  {e === latest && (
                    <Button
                      size="sm"
                      variant="ghost"
                      disabled={undo.busy}
                      onClick={() => undo.run(() => liabilities.undoExtra(e.id))}
                    >
                      Desfazer
                    </Button>
                  )}
                </li>
              ))}
            </ul>
          )}
          <ErrorLine text={undo.error} />
          {paidCount > 0 && (
            <label class="vm-check">
              <input type="checkbox" checked={showPaid} onChange={(e) => setShowPaid(e.currentTarget.checked)} />
              {paidCount === 1 ? 'Mostrar a parcela paga' : `Mostrar as ${paidCount} parcelas pagas`}
            </label>
          )}
          <div class="vm-debt-table-wrap vm-debt-schedule">
            <table class="vm-debt-table">
              <caption>Tabela de parcelas de {l.name}</caption>
              <thead>
                <tr>
                  <th scope="col">Nº</th>
                  <th scope="col">Vencimento</th>
                  <th scope="col" class="vm-num">
                    Parcela
                  </th>
                  <th scope="col" class="vm-num">
                    Juros
                  </th>
                  <th scope="col" class="vm-num">
                    Amortização
                  </th>
                  <th scope="col" class="vm-num">
                    Saldo
                  </th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.number} class={r.paid ? 'vm-muted' : undefined}>
                    <td>
                      {r.number}
                      {r.paid && <Check size={13} class="vm-debt-paid" aria-label="paga" role="img" />}
                    </td>
                    <td>{r.dueDate ? formatDate(r.dueDate) : '—'}</td>
                    <td class={`vm-num ${MONEY}`}>{formatMoney(r.payment)}</td>
                    <td class={`vm-num ${MONEY}`}>{formatMoney(r.interest)}</td>
                    <td class={`vm-num ${MONEY}`}>{formatMoney(r.amortization)}</td>
                    <td class={`vm-num ${MONEY}`}>{formatMoney(r.balanceAfter)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </>
      )}
    </section>
  );
}

function ExtraForm({ liability: l, accounts, categories, onClose }: ScheduleProps & { onClose: () => void }) {
  const [draft, setDraft] = useState<ExtraDraft>(() => ({
    amount: '',
    mode: 'term',
    date: today(),
    accountId: accounts[0]?.id ?? '',
    categoryId: defaultCategory(categories, EXTRA_CATEGORY_PARTS) ?? '',
  }));
  const [preview, setPreview] = useState<ExtraSimulation | null>(null);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const asked = useRef(0);
  const action = useAction();
  const id = (name: string) => `extra-${l.id}-${name}`;
  const text = (key: keyof ExtraDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  useEffect(() => {
    // Any change drops the pending preview; only the newest request's answer is shown.
    const mine = ++asked.current;
    const amount = parseMoney(draft.amount);
    if (amount === undefined || amount <= 0) {
      setPreview(null);
      setPreviewError(null);
      return;
    }
    const timer = setTimeout(() => {
      liabilityCommands.simulateExtra(l.id, amount, draft.mode).then(
        (answer) => {
          if (asked.current !== mine) return;
          setPreview(answer);
          setPreviewError(null);
        },
        (err) => {
          if (asked.current !== mine) return;
          setPreview(null);
          setPreviewError(errorText(err));
        },
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [draft.amount, draft.mode, l.id]);

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkExtraDraft(draft);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (!preview) return;
    if (await action.run(() => liabilities.amortize(l.id, checked.input))) onClose();
  }

  return (
    <form class="vm-debt-form" onSubmit={submit} noValidate aria-label="Amortização extra">
      <p class="vm-debt-form-title">Amortização extra</p>
      <div class="vm-form-grid">
        <Field label="Valor (R$)" id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} autoFocus />
        </Field>
        <Field label="O que reduzir" id={id('mode')}>
          <Select id={id('mode')} value={draft.mode} onChange={text('mode')}>
            {EXTRA_MODES.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Data" id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} />
        </Field>
        <Field label="Saiu da conta" id={id('account')}>
          <Select id={id('account')} value={draft.accountId} onChange={text('accountId')}>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
            <option value="">Nenhuma — só atualizar a dívida</option>
          </Select>
        </Field>
        {draft.accountId && (
          <Field label="Categoria da despesa" id={id('category')}>
            <Select id={id('category')} value={draft.categoryId} onChange={text('categoryId')}>
              <option value="">Escolha…</option>
              {categories.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </Select>
          </Field>
        )}
      </div>
      <div class="vm-debt-preview" aria-live="polite">
        {previewError && <p class="vm-expense">{previewError}</p>}
        {preview && (
          <dl class="vm-debt-preview-grid">
            <div>
              <dt>Economia de juros</dt>
              <dd class={`vm-income ${MONEY}`}>{formatMoney(preview.interestSaved)}</dd>
            </div>
            <div>
              <dt>Parcelas que faltam</dt>
              <dd>
                {preview.installmentsBefore} → {preview.installmentsAfter}
                {preview.endAfter && <span class="vm-debt-preview-note"> termina em {formatDate(preview.endAfter)}</span>}
              </dd>
            </div>
            <div>
              <dt>Próxima parcela</dt>
              <dd class={MONEY}>
                {formatMoney(preview.paymentBefore)} → {formatMoney(preview.paymentAfter)}
              </dd>
            </div>
          </dl>
        )}
      </div>
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy || !preview}>
          Confirmar amortização
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </form>
  );
}

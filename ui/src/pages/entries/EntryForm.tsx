// The form of one entry, new or edited: an expense, an income, a transfer between accounts, or an
// expense paid by card, which becomes a card purchase in installments. It checks what was typed
// before anything is sent; a refusal of the command shows under the form, which keeps the draft as
// typed. An existing purchase keeps its amount, date, installments and card.
import { useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import type { CardSummary } from '../../api/cards';
import type { Category } from '../../api/categories';
import { ruleCommands } from '../../api/rules';
import type { TransactionView } from '../../api/transactions';
import { LoaderCircle, Split } from 'lucide-preact';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { activeTree, categoryPath } from '../../stores/categories';
import { InstallmentPicker } from './InstallmentPicker';
import { InstallmentPreview } from './InstallmentPreview';
import { ProjectSelect } from './ProjectSelect';
import { SourceSelect, accountChoices } from './SourceSelect';
import { SplitsEditor } from './SplitsEditor';
import { TagsPicker } from './TagsPicker';
import { type DraftType, type EntryDraft, chooseType, endSplit, startSplit } from './entryDraft';
import { type EntrySubmit, checkEntryForm, isPurchase } from './purchaseDraft';
import { OpenedForm } from '../../components/Opened';

interface EntryFormProps {
  idPrefix: string;
  initial: EntryDraft;
  /** The entry being edited; absent for a new one. */
  entry?: TransactionView;
  accounts: AccountView[];
  cards: CardSummary[];
  categories: Category[];
  members: { userId: string; name: string }[];
  submitLabel: string;
  onSubmit: (submit: EntrySubmit) => Promise<unknown>;
  onClose: () => void;
}

const TYPES: [DraftType, string][] = [
  ['expense', 'Despesa'],
  ['income', 'Receita'],
  ['transfer', 'Transferência'],
];

export function EntryForm(props: EntryFormProps) {
  const { idPrefix, initial, entry, accounts, cards, categories, members, submitLabel, onSubmit, onClose } = props;
  const [draft, setDraft] = useState(initial);
  const [projectId, setProjectId] = useState(entry?.projectId ?? '');
  const [suggested, setSuggested] = useState<'rule' | 'history' | null>(null);
  const action = useAction();

  // On leaving the description of a new entry without a category, asks for a suggestion; it is
  // taken only when the draft still has no category and the same type.
  const suggest = () => {
    if (entry || draft.type === 'transfer' || draft.categoryId || draft.description.trim() === '') return;
    const type = draft.type;
    ruleCommands.suggest(draft.description, type === 'income').then(
      (answer) => {
        if (!answer) return;
        setDraft((d) => {
          if (d.categoryId || d.type !== type) return d;
          setSuggested(answer.source);
          return { ...d, categoryId: answer.categoryId };
        });
      },
      () => undefined,
    );
  };
  const id = (name: string) => `${idPrefix}-${name}`;
  const text = (key: keyof EntryDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkEntryForm(draft, changingPurchase, projectId || null);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => onSubmit(checked))) onClose();
  }

  // An edited card purchase changes only its description, category, responsible, parts and tags.
  const changingPurchase = !!entry && entry.type === 'expense' && !!entry.creditCardId;
  const purchase = isPurchase(draft);
  const accountOptions = accountChoices(accounts, [entry?.accountId, entry?.destinationAccountId]);
  const transfer = draft.type === 'transfer';
  const kind = draft.type === 'income' ? 'income' : 'expense';
  const tree = activeTree(categories, kind).map((line) => ({ id: line.category.id, label: categoryPath(line.category, categories) }));
  const ownIds = [entry?.categoryId, ...(entry?.splits ?? []).map((p) => p.categoryId)];
  for (const ownId of ownIds) {
    const own = ownId ? categories.find((c) => c.id === ownId) : undefined;
    if (own && own.kind === kind && !tree.some((o) => o.id === own.id)) {
      tree.push({ id: own.id, label: `${categoryPath(own, categories)}${own.active ? '' : ' (arquivada)'}` });
    }
  }
  const split = !transfer && draft.splits.length > 0;

  return (
    <OpenedForm class="vm-entry-form" onSubmit={submit} noValidate>
      <div class="vm-entry-types" role="group" aria-label="Tipo">
        {TYPES.map(([type, label]) => (
          <Button
            key={type}
            size="sm"
            variant={draft.type === type ? 'default' : 'outline'}
            aria-pressed={draft.type === type}
            disabled={changingPurchase && type !== 'expense'}
            onClick={() => {
              setSuggested(null);
              setDraft((d) => chooseType(d, type));
            }}
          >
            {label}
          </Button>
        ))}
      </div>
      <div class="vm-form-grid">
        <div class="vm-entry-wide">
          <Field label="Descrição" id={id('description')}>
            <Input
              id={id('description')}
              maxLength={120}
              value={draft.description}
              onInput={text('description')}
              onBlur={suggest}
              onKeyDown={(e) => {
                // Enter after the description goes on to the amount instead of sending the form.
                if (e.key !== 'Enter' || e.isComposing) return;
                e.preventDefault();
                document.getElementById(id('amount'))?.focus();
              }}
              autoFocus
            />
          </Field>
        </div>
        <Field label={purchase ? 'Valor total (R$)' : 'Valor (R$)'} id={id('amount')}>
          <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} disabled={changingPurchase} />
        </Field>
        <Field label={purchase ? 'Data da compra' : 'Data'} id={id('date')}>
          <Input id={id('date')} type="date" value={draft.date} onInput={text('date')} disabled={changingPurchase} />
        </Field>
        <SourceSelect
          id={id('account')}
          label={transfer ? 'Sai da conta' : draft.type === 'expense' ? 'Pagar com' : 'Conta'}
          accounts={accountOptions}
          cards={draft.type === 'expense' ? cards : []}
          ownCardId={entry?.creditCardId}
          accountId={draft.accountId}
          cardId={draft.creditCardId}
          disabled={changingPurchase}
          onChange={({ accountId, cardId }) =>
            setDraft((d) => ({ ...d, accountId, creditCardId: cardId, pending: cardId ? false : d.pending }))
          }
        />
        {purchase && (
          <InstallmentPicker
            id={id('installments')}
            value={draft.installments}
            disabled={changingPurchase}
            onChange={(installments) => setDraft((d) => ({ ...d, installments }))}
          />
        )}
        {transfer ? (
          <Field label="Entra na conta" id={id('destination')}>
            <Select id={id('destination')} value={draft.destinationAccountId} onChange={text('destinationAccountId')}>
              <option value="">Escolha…</option>
              {accountOptions
                .filter((a) => a.id !== draft.accountId)
                .map((a) => (
                  <option key={a.id} value={a.id}>
                    {a.label}
                  </option>
                ))}
            </Select>
          </Field>
        ) : split ? (
          <div class="vm-field vm-entry-category">
            <span class="vm-label">Categoria</span>
            <p class="vm-entry-split-note">
              Dividida em {draft.splits.length} partes
              <Button size="sm" variant="ghost" onClick={() => setDraft(endSplit)}>
                Usar uma categoria só
              </Button>
            </p>
          </div>
        ) : (
          <div class="vm-entry-category">
            <Field label="Categoria" id={id('category')}>
              <Select
                id={id('category')}
                value={draft.categoryId}
                onChange={(e) => {
                  setSuggested(null);
                  text('categoryId')(e);
                }}
              >
                <option value="">Escolha…</option>
                {tree.map((o) => (
                  <option key={o.id} value={o.id}>
                    {o.label}
                  </option>
                ))}
              </Select>
              {suggested === 'rule' && (
                <span class="vm-entry-suggested" title="Escolhida por uma regra de categorização">
                  pela regra
                </span>
              )}
              {suggested === 'history' && (
                <span class="vm-entry-suggested" title="A categoria que você mais usou para esta descrição nos últimos 12 meses">
                  sugerida pelo histórico
                </span>
              )}
              <button
                type="button"
                class="vm-entry-link"
                onClick={() => {
                  setSuggested(null);
                  setDraft(startSplit);
                }}
              >
                <Split size={13} aria-hidden="true" /> Dividir entre categorias
              </button>
            </Field>
          </div>
        )}
        {split && (
          <div class="vm-entry-wide">
            <SplitsEditor
              idPrefix={idPrefix}
              total={draft.amount}
              parts={draft.splits}
              options={tree}
              onChange={(splits) => setDraft((d) => ({ ...d, splits }))}
            />
          </div>
        )}
        {purchase && !changingPurchase && (
          <div class="vm-entry-wide">
            <InstallmentPreview cardId={draft.creditCardId} amount={draft.amount} date={draft.date} installments={draft.installments} />
          </div>
        )}
        {changingPurchase && (
          <p class="vm-entry-wide vm-muted vm-entry-locked">
            Valor, data e parcelas de uma compra no cartão não mudam: para isso, cancele a compra e lance de novo.
          </p>
        )}
        <div {...familyOnly}>
          <Field label="Responsável" id={id('responsible')} optional>
            <Select id={id('responsible')} value={draft.responsibleUserId} onChange={text('responsibleUserId')}>
              <option value="">Ninguém em especial</option>
              {members.map((m) => (
                <option key={m.userId} value={m.userId}>
                  {m.name}
                </option>
              ))}
            </Select>
          </Field>
        </div>
        <div class="vm-entry-wide">
          <Field label="Observações" id={id('notes')} optional>
            <Input id={id('notes')} maxLength={500} value={draft.notes} onInput={text('notes')} />
          </Field>
        </div>
        <ProjectSelect id={id('project')} value={projectId} onChange={setProjectId} />
        <div class="vm-entry-wide">
          <TagsPicker idPrefix={idPrefix} chosen={draft.tags} onChange={(tags) => setDraft((d) => ({ ...d, tags }))} />
        </div>
      </div>
      {!purchase && (
        <label class="vm-check">
          <input
            type="checkbox"
            checked={draft.pending}
            onChange={(e) => setDraft((d) => ({ ...d, pending: (e.currentTarget as HTMLInputElement).checked }))}
          />
          Previsto — ainda não aconteceu (não entra no saldo atual)
        </label>
      )}
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {action.busy && <LoaderCircle size={15} class="vm-spin" aria-hidden="true" />}
          {submitLabel}
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </OpenedForm>
  );
}

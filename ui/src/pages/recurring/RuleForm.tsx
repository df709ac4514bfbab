// The form of a recurring rule: what it is, where the money moves, its schedule with a live
// preview of the next dates, and how it ends.
import type { AccountView } from '../../api/accounts';
import type { CardSummary } from '../../api/cards';
import type { Category } from '../../api/categories';
import type { ProjectSummary } from '../../api/projects';
import type { RecurringInput, RecurringItem, RecurringType } from '../../api/recurring';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { familyOnly } from '../../components/markers';
import { DayRuleFields, NextDates, PerBusinessDayFields } from '../../components/schedule/ScheduleFields';
import { usePreview } from '../../components/schedule/usePreview';
import { useForm } from '../../lib/form';
import { FREQUENCIES, choosePerBusinessDay, frequencyInfo, frequencyPhrase, intervalQuestion, usesBusinessDays } from '../../lib/schedule';
import { activeTree, categoryPath } from '../../stores/categories';
import {
  type RuleDraft,
  TYPES,
  changeType,
  checkRuleDraft,
  effectiveFields,
  isCardSource,
  pastCountText,
  scheduleOf,
  totalText,
} from './ruleDraft';
import { OpenedForm } from '../../components/Opened';

interface RuleFormProps {
  idPrefix: string;
  initial: RuleDraft;
  /** The rule being edited, whose own accounts, card, category and project stay choosable. */
  item?: RecurringItem;
  submitLabel: string;
  accounts: AccountView[];
  cards: CardSummary[];
  categories: Category[];
  members: { userId: string; name: string }[];
  projects: ProjectSummary[];
  onSubmit: (input: RecurringInput) => Promise<unknown>;
  onClose: () => void;
}

const SOURCE_LABELS: Record<RecurringType, string> = {
  income: 'Conta',
  transfer: 'Sai da conta',
  expense: 'Conta ou cartão',
};

const value = (e: Event) => (e.currentTarget as HTMLInputElement).value;

export function RuleForm(props: RuleFormProps) {
  const { idPrefix, initial, item, submitLabel, onSubmit, onClose } = props;
  const { draft, setDraft, set, text, id, action, submit } = useForm({
    idPrefix,
    initial,
    check: checkRuleDraft,
    onSubmit,
    onClose,
  });

  const monthly = draft.frequency === 'monthly';
  const perDay = monthly && draft.fields.amountRule === 'per_business_day';
  const card = isCardSource(draft.source);
  const info = frequencyInfo(draft.frequency);
  const schedule = scheduleOf(draft);
  const { preview, error: previewError } = usePreview(schedule, { ruleId: item?.id });
  const shown = effectiveFields(draft);

  const ownAccounts = [item?.accountId, item?.destinationAccountId];
  const accounts = props.accounts.filter((a) => a.active || ownAccounts.includes(a.id));
  const cards = props.cards.filter((c) => c.active || c.id === item?.creditCardId);
  const kind = draft.type === 'income' ? 'income' : 'expense';
  const categories = activeTree(props.categories, kind).map((l) => ({
    id: l.category.id,
    label: categoryPath(l.category, props.categories),
  }));
  const own = item?.categoryId ? props.categories.find((c) => c.id === item.categoryId && c.kind === kind) : undefined;
  if (own && !categories.some((c) => c.id === own.id)) categories.push({ id: own.id, label: categoryPath(own, props.categories) });
  const projects = props.projects.filter((p) => p.active || p.id === item?.projectId);
  const startDay = /^\d{4}-\d{2}-(\d{2})$/.exec(draft.startDate);

  return (
    <OpenedForm class="vm-rec-form" onSubmit={submit} noValidate>
      <div class="vm-rec-grid">
        <Field label="Tipo" id={id('type')}>
          <Select id={id('type')} value={draft.type} onChange={(e) => setDraft((d) => changeType(d, value(e) as RecurringType))}>
            {TYPES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </Select>
        </Field>
        <div class="vm-rec-wide">
          <Field label="Descrição" id={id('description')}>
            <Input
              id={id('description')}
              maxLength={120}
              value={draft.description}
              onInput={text('description')}
              autoFocus
            />
          </Field>
        </div>
        {perDay ? (
          <PerBusinessDayFields idPrefix={idPrefix} fields={draft.fields} onChange={(fields) => set({ fields })} />
        ) : (
          <Field label="Valor (R$)" id={id('amount')}>
            <MoneyInput id={id('amount')} value={draft.amount} onInput={text('amount')} />
          </Field>
        )}
        {monthly && draft.type !== 'transfer' && (
          <div class="vm-rec-wide vm-rec-check">
            <label class="vm-check">
              <input
                type="checkbox"
                checked={draft.fields.amountRule === 'per_business_day'}
                onChange={(e) => set({ fields: choosePerBusinessDay(draft.fields, (e.currentTarget as HTMLInputElement).checked) })}
              />
              Valor por dia útil
            </label>
            <p class="vm-hint">
              Como vale-refeição e vale-alimentação: o valor do mês é o valor do dia × os dias úteis (sem fins de semana e
              feriados).
            </p>
          </div>
        )}
        <Field label={SOURCE_LABELS[draft.type]} id={id('source')}>
          <Select id={id('source')} value={draft.source} onChange={text('source')}>
            <option value="">Escolha…</option>
            <optgroup label="Contas">
              {accounts.map((a) => (
                <option key={a.id} value={`a:${a.id}`}>
                  {a.name}
                </option>
              ))}
            </optgroup>
            {draft.type === 'expense' && cards.length > 0 && (
              <optgroup label="Cartões (lança a compra no dia)">
                {cards.map((c) => (
                  <option key={c.id} value={`k:${c.id}`}>
                    {c.name}
                  </option>
                ))}
              </optgroup>
            )}
          </Select>
        </Field>
        {draft.type === 'transfer' ? (
          <Field label="Entra na conta" id={id('destination')}>
            <Select id={id('destination')} value={draft.destination} onChange={text('destination')}>
              <option value="">Escolha…</option>
              {accounts
                .filter((a) => `a:${a.id}` !== draft.source)
                .map((a) => (
                  <option key={a.id} value={a.id}>
                    {a.name}
                  </option>
                ))}
            </Select>
          </Field>
        ) : (
          <Field label="Categoria" id={id('category')}>
            <Select id={id('category')} value={draft.category} onChange={text('category')}>
              <option value="">Escolha…</option>
              {categories.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </Select>
          </Field>
        )}
        <div {...familyOnly}>
          <MemberSelect
            id={id('responsible')}
            label="Responsável"
            none="Ninguém em especial"
            members={props.members}
            value={draft.responsible}
            onChange={text('responsible')}
          />
        </div>
        {props.projects.length > 0 && (
          <Field label="Projeto" id={id('project')} optional>
            <Select id={id('project')} value={draft.project} onChange={text('project')}>
              <option value="">Sem projeto</option>
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </Select>
          </Field>
        )}
        <Field label="Início" id={id('start')}>
          <Input id={id('start')} type="date" value={draft.startDate} onInput={text('startDate')} />
        </Field>
        <Field label="Repete" id={id('frequency')}>
          <Select id={id('frequency')} value={draft.frequency} onChange={text('frequency')}>
            {FREQUENCIES.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </Select>
        </Field>
        <div class="vm-field">
          <label class="vm-label" for={id('interval')}>
            {intervalQuestion(draft.frequency)}
          </label>
          <Input
            id={id('interval')}
            inputMode="numeric"
            maxLength={4}
            value={draft.interval}
            onInput={text('interval')}
            aria-describedby={id('interval-hint')}
          />
          <p class="vm-hint" id={id('interval-hint')}>
            De 1 a {info.max}.{' '}
            {draft.frequency === 'monthly' && 'No dia do início; em meses mais curtos, no último dia.'}
            {draft.frequency === 'yearly' && 'Quem começa em 29/02 cai em 28/02 nos anos não bissextos.'}
          </p>
        </div>
        {monthly && (
          <DayRuleFields
            idPrefix={idPrefix}
            fields={draft.fields}
            onChange={(fields) => set({ fields })}
            knownDay={startDay ? Number(startDay[1]) : null}
            inAccount={!card}
          />
        )}
        <Field label="Termina" id={id('end-kind')}>
          <Select id={id('end-kind')} value={draft.endKind} onChange={text('endKind')}>
            <option value="never">Sem data para acabar</option>
            <option value="date">Numa data</option>
            <option value="count">Depois de algumas vezes</option>
          </Select>
        </Field>
        {draft.endKind === 'date' && (
          <Field label="Data de fim" id={id('end-date')}>
            <Input id={id('end-date')} type="date" value={draft.endDate} onInput={text('endDate')} />
          </Field>
        )}
        {draft.endKind === 'count' && (
          <Field label="Quantas vezes" id={id('count')}>
            <Input
              id={id('count')}
              inputMode="numeric"
              maxLength={4}
              placeholder="vezes"
              value={draft.occurrences}
              onInput={text('occurrences')}
            />
          </Field>
        )}
      </div>

      <section class="vm-rec-preview" aria-label="Prévia das datas">
        <p class="vm-rec-preview-title">{frequencyPhrase(draft.frequency, Number(draft.interval) || 1)}</p>
        {previewError ? (
          <p class="vm-error-line">{previewError}</p>
        ) : !schedule ? (
          <p class="vm-muted">Preencha início e frequência para ver as datas.</p>
        ) : (
          preview && (
            <>
              <NextDates
                preview={preview}
                daily={shown.amountRule === 'per_business_day' ? (schedule.dailyAmount ?? null) : null}
                businessDays={usesBusinessDays(shown)}
              />
              {preview.totalCount !== null && preview.lastDate && (
                <p class="vm-muted">{totalText(preview.totalCount, preview.lastDate)}</p>
              )}
              {preview.pastCount > 0 && <p class="vm-rec-past">{pastCountText(preview.pastCount, card)}</p>}
            </>
          )
        )}
      </section>

      <FormFooter action={action} label={submitLabel} onClose={onClose} />
    </OpenedForm>
  );
}

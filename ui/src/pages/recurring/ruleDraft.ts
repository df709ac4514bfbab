// What the rule form holds while the user types, its checks, the schedule it previews and the
// input it sends; and the texts of a rule's row. Pure: the page renders and sends.
import type {
  Frequency,
  RecurringInput,
  RecurringItem,
  RecurringType,
  ScheduleInput,
} from '../../api/recurring';
import { formatDate, parseDate } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { cardLabel } from '../../lib/text';
import {
  type RuleFields,
  checkRule,
  dayRulePhrase,
  forcedFields,
  frequencyPhrase,
  newRuleFields,
  ruleFieldsFrom,
} from '../../lib/schedule';

export type EndKind = 'never' | 'date' | 'count';

export const TYPES: readonly { value: RecurringType; label: string }[] = [
  { value: 'expense', label: 'Despesa' },
  { value: 'income', label: 'Receita' },
  { value: 'transfer', label: 'Transferência' },
];

export interface RuleDraft {
  type: RecurringType;
  description: string;
  amount: string;
  /** "a:{id}" for an account, "k:{id}" for a card, "" for none. */
  source: string;
  destination: string;
  category: string;
  responsible: string;
  fields: RuleFields;
  project: string;
  frequency: Frequency;
  interval: string;
  startDate: string;
  endKind: EndKind;
  endDate: string;
  occurrences: string;
}

export function newRuleDraft(today: string): RuleDraft {
  return {
    type: 'expense',
    description: '',
    amount: '',
    source: '',
    destination: '',
    category: '',
    responsible: '',
    fields: newRuleFields(),
    project: '',
    frequency: 'monthly',
    interval: '1',
    startDate: today,
    endKind: 'never',
    endDate: '',
    occurrences: '',
  };
}

export function ruleDraftFrom(item: RecurringItem): RuleDraft {
  return {
    type: item.type,
    description: item.description,
    amount: formatMoney(item.amount, { symbol: false }),
    source: item.creditCardId ? `k:${item.creditCardId}` : item.accountId ? `a:${item.accountId}` : '',
    destination: item.destinationAccountId ?? '',
    category: item.categoryId ?? '',
    responsible: item.responsibleUserId ?? '',
    fields: ruleFieldsFrom(item),
    project: item.projectId ?? '',
    frequency: item.frequency,
    interval: String(item.intervalCount),
    startDate: item.startDate,
    endKind: item.endDate ? 'date' : item.occurrences !== null ? 'count' : 'never',
    endDate: item.endDate ?? '',
    occurrences: item.occurrences !== null ? String(item.occurrences) : '',
  };
}

export const isCardSource = (source: string) => source.startsWith('k:');

/** Another type empties the category; a card source stays only for an expense. */
export function changeType(draft: RuleDraft, type: RecurringType): RuleDraft {
  const source = type !== 'expense' && isCardSource(draft.source) ? '' : draft.source;
  return { ...draft, type, category: '', source };
}

/** The rule fields as sent: not monthly, no day or amount rule; from a card, no shift. */
export function effectiveFields(draft: RuleDraft): RuleFields {
  return forcedFields(draft.fields, { monthly: draft.frequency === 'monthly', card: isCardSource(draft.source) });
}

const DIGITS = /^\d{1,4}$/;

function endOf(draft: RuleDraft): { endDate: string | null; occurrences: number | null } | undefined {
  if (draft.endKind === 'date') {
    const date = parseDate(draft.endDate);
    return date === undefined ? undefined : { endDate: date, occurrences: null };
  }
  if (draft.endKind === 'count') {
    return DIGITS.test(draft.occurrences.trim()) ? { endDate: null, occurrences: Number(draft.occurrences.trim()) } : undefined;
  }
  return { endDate: null, occurrences: null };
}

/** The schedule to preview, or null while it is incomplete. */
export function scheduleOf(draft: RuleDraft): ScheduleInput | null {
  if (!DIGITS.test(draft.interval.trim())) return null;
  const start = parseDate(draft.startDate);
  if (start === undefined) return null;
  const end = endOf(draft);
  if (!end) return null;
  const rule = checkRule(effectiveFields(draft));
  if ('error' in rule) return null;
  const amount = rule.keys.amountRule === 'per_business_day' ? 0 : (parseMoney(draft.amount) ?? null);
  return {
    frequency: draft.frequency,
    intervalCount: Number(draft.interval.trim()),
    startDate: start,
    ...end,
    ...rule.keys,
    amount,
  };
}

export const AMOUNT_MESSAGE = 'Informe o valor em reais, por exemplo 1.234,56.';
export const INTERVAL_MESSAGE = 'Informe de quantos em quantos (um número inteiro).';
export const START_MESSAGE = 'Informe uma data de início válida.';
export const END_MESSAGE = 'Informe uma data de fim válida.';
export const COUNT_MESSAGE = 'Informe quantas vezes (um número inteiro).';

const SOURCE_MESSAGES: Record<RecurringType, string> = {
  income: 'Escolha a conta.',
  transfer: 'Escolha a conta de origem.',
  expense: 'Escolha a conta ou o cartão.',
};

/** The form's checks in order (the first failing one is shown), then the input it sends. */
export function checkRuleDraft(draft: RuleDraft): { input: RecurringInput } | { error: string } {
  const rule = checkRule(effectiveFields(draft));
  if ('error' in rule) return rule;
  const perDay = rule.keys.amountRule === 'per_business_day';
  const amount = perDay ? 0 : parseMoney(draft.amount);
  if (amount === undefined) return { error: AMOUNT_MESSAGE };
  if (!draft.source) return { error: SOURCE_MESSAGES[draft.type] };
  const transfer = draft.type === 'transfer';
  if (transfer && !draft.destination) return { error: 'Escolha a conta de destino.' };
  if (!DIGITS.test(draft.interval.trim())) return { error: INTERVAL_MESSAGE };
  const start = parseDate(draft.startDate);
  if (start === undefined) return { error: START_MESSAGE };
  if (draft.endKind === 'date' && parseDate(draft.endDate) === undefined) return { error: END_MESSAGE };
  if (draft.endKind === 'count' && !DIGITS.test(draft.occurrences.trim())) return { error: COUNT_MESSAGE };
  const end = endOf(draft)!;
  const card = isCardSource(draft.source);
  const sourceId = draft.source.slice(2);
  return {
    input: {
      type: draft.type,
      description: draft.description,
      frequency: draft.frequency,
      intervalCount: Number(draft.interval.trim()),
      startDate: start,
      ...end,
      amount,
      accountId: card ? null : sourceId,
      creditCardId: card ? sourceId : null,
      destinationAccountId: transfer ? draft.destination : null,
      categoryId: transfer ? '' : draft.category,
      responsibleUserId: draft.responsible || null,
      projectId: draft.project || null,
      ...rule.keys,
    },
  };
}

/** "{n} datas já passaram e serão lançadas como previsto, para você confirmar…". */
export function pastCountText(count: number, card: boolean): string {
  const head = count === 1 ? `${count} data já passou e será lançada` : `${count} datas já passaram e serão lançadas`;
  const how = card ? 'como compra no cartão' : 'como previsto, para você confirmar ou cancelar em Lançamentos';
  return `${head} ${how}.`;
}

/** "12 vezes no total, até 01/02/2026." */
export function totalText(count: number, lastDate: string): string {
  return `${count} ${count === 1 ? 'vez' : 'vezes'} no total, até ${formatDate(lastDate)}.`;
}

/** The parts of a row's line, to be joined by " · ". */
export function rowParts(item: RecurringItem): string[] {
  const parts = [frequencyPhrase(item.frequency, item.intervalCount)];
  const day = dayRulePhrase(item.dayRule, item.dayRuleN);
  if (day) parts.push(day);
  if (item.amountRule === 'per_business_day' && item.dailyAmount !== null)
    parts.push(`${formatMoney(item.dailyAmount)} por dia útil`);
  if (item.creditCardId) parts.push(item.creditCardName ? cardLabel(item.creditCardName) : 'Cartão');
  else if (item.type === 'transfer') parts.push(`${item.accountName ?? ''} → ${item.destinationAccountName ?? ''}`);
  else if (item.accountName) parts.push(item.accountName);
  if (item.categoryName) parts.push(item.categoryName);
  if (item.responsibleName) parts.push(item.responsibleName);
  return parts;
}

/** "Próximas: …", or why there is nothing next. */
export function nextLine(item: RecurringItem): string {
  if (item.nextDates.length > 0) return `Próximas: ${item.nextDates.map(formatDate).join(', ')}`;
  if (item.status === 'paused') return 'Pausada: não gera nada até retomar.';
  return `Terminou${item.endDate ? ` em ${formatDate(item.endDate)}` : ''}.`;
}

export function endQuestion(item: RecurringItem): string {
  return `Encerrar ${item.description} hoje? Os previstos futuros não confirmados são cancelados; o histórico fica.`;
}

export function deleteQuestion(item: RecurringItem): string {
  return `Excluir ${item.description}?${item.generatedCount > 0 ? ' Os previstos futuros dela são cancelados.' : ''}`;
}

// The schedule of a recurring rule as the forms hold it while the user types: the frequencies and
// their phrases, the day rule and the amount per business day, the check that turns the typed
// fields into the rule's keys, and the summary of a generation run. Shared by the recurring page
// and the benefit form of the accounts page.
import type {
  AmountRule,
  BusinessShift,
  DayRule,
  DaysReference,
  Frequency,
  RecurringStatus,
  RecurringSyncResult,
  RuleKeys,
} from '../api/recurring';
import { formatMoney, parseMoney } from './format';

export interface FrequencyInfo {
  value: Frequency;
  label: string;
  one: string;
  many: string;
  max: number;
}

/** The frequencies, in the order of the list. */
export const FREQUENCIES: readonly FrequencyInfo[] = [
  { value: 'monthly', label: 'Mensal', one: 'mês', many: 'meses', max: 24 },
  { value: 'weekly', label: 'Semanal', one: 'semana', many: 'semanas', max: 52 },
  { value: 'yearly', label: 'Anual', one: 'ano', many: 'anos', max: 10 },
  { value: 'custom', label: 'A cada N dias', one: 'dia', many: 'dias', max: 365 },
];

export function frequencyInfo(frequency: Frequency): FrequencyInfo {
  return FREQUENCIES.find((f) => f.value === frequency) ?? FREQUENCIES[0];
}

const EVERY: Record<Frequency, string> = {
  weekly: 'Toda semana',
  monthly: 'Todo mês',
  yearly: 'Todo ano',
  custom: 'Todo dia',
};

/** "Todo mês", or "A cada 2 meses". */
export function frequencyPhrase(frequency: Frequency, interval: number): string {
  if (!(interval > 1)) return EVERY[frequency];
  return `A cada ${interval} ${frequencyInfo(frequency).many}`;
}

/** The label of the interval field: "A cada quantas semanas", "A cada quantos meses". */
export function intervalQuestion(frequency: Frequency): string {
  return `A cada ${frequency === 'weekly' ? 'quantas' : 'quantos'} ${frequencyInfo(frequency).many}`;
}

const FROM_END_WORDS = ['último', 'penúltimo', 'antepenúltimo'];

/** "5º dia útil", "último dia útil", "penúltimo dia do mês"; nothing for a fixed day. */
export function dayRulePhrase(rule: DayRule, n: number | null): string | null {
  if (rule === 'fixed') return null;
  const k = Math.max(1, n ?? 1);
  const word = k <= 3 ? FROM_END_WORDS[k - 1] : null;
  if (rule === 'calendar_from_end') return word ? `${word} dia do mês` : `${k}º dia contando do fim do mês`;
  if (rule === 'business_day') return `${k}º dia útil`;
  return word ? `${word} dia útil` : `${k}º dia útil contando do fim`;
}

export const DAYS_REFERENCES: readonly { value: DaysReference; label: string }[] = [
  { value: 'same_month', label: 'Do mês do crédito' },
  { value: 'next_month', label: 'Do mês seguinte' },
  { value: 'previous_month', label: 'Do mês anterior' },
];

export const STATUS_LABELS: Record<RecurringStatus, string> = {
  active: 'Ativa',
  paused: 'Pausada',
  ended: 'Encerrada',
};

export const SHIFTS: readonly { value: BusinessShift; label: string }[] = [
  { value: 'none', label: 'Mantém a data' },
  { value: 'previous', label: 'Antecipa para o dia útil anterior' },
  { value: 'next', label: 'Adia para o próximo dia útil' },
];

/** The choices of "Cai no"; the fixed one names the day when it is known. */
export function dayRuleChoices(knownDay: number | null): { value: DayRule; label: string }[] {
  return [
    { value: 'fixed', label: knownDay ? `Dia ${knownDay} de cada mês` : 'Mesmo dia do início' },
    { value: 'business_day', label: 'N-ésimo dia útil (ex.: 5º dia útil)' },
    { value: 'business_from_end', label: 'Dia útil contando do fim (ex.: penúltimo dia útil)' },
    { value: 'calendar_from_end', label: 'Dia contando do fim (ex.: penúltimo dia do mês)' },
  ];
}

/** The label of the box for n. */
export const N_LABELS: Record<Exclude<DayRule, 'fixed'>, string> = {
  business_day: 'Qual dia útil',
  business_from_end: 'Quantos dias úteis antes do fim (1 = último)',
  calendar_from_end: 'Quantos dias antes do fim (1 = último, 2 = penúltimo)',
};

/** The rule fields as typed. */
export interface RuleFields {
  dayRule: DayRule;
  dayRuleN: string;
  businessShift: BusinessShift;
  amountRule: AmountRule;
  dailyAmount: string;
  daysReference: DaysReference;
}

export function newRuleFields(): RuleFields {
  return {
    dayRule: 'fixed',
    dayRuleN: '',
    businessShift: 'none',
    amountRule: 'fixed',
    dailyAmount: '',
    daysReference: 'same_month',
  };
}

/** The fields of a stored rule: n as text, the daily amount as money text without the symbol. */
export function ruleFieldsFrom(keys: RuleKeys): RuleFields {
  return {
    dayRule: keys.dayRule,
    dayRuleN: keys.dayRuleN === null ? '' : String(keys.dayRuleN),
    businessShift: keys.businessShift ?? 'none',
    amountRule: keys.amountRule,
    dailyAmount: keys.dailyAmount === null ? '' : formatMoney(keys.dailyAmount, { symbol: false }),
    daysReference: keys.daysReference,
  };
}

/** The days reference that goes with a day rule: the next month's days for rules from the end. */
export function defaultDaysReference(rule: DayRule): DaysReference {
  return rule === 'business_from_end' || rule === 'calendar_from_end' ? 'next_month' : 'same_month';
}

/** Choosing a day rule: n emptied for a fixed day, else kept or set to 5 (business day) or 2. */
export function chooseDayRule(fields: RuleFields, rule: DayRule): RuleFields {
  let n = '';
  if (rule !== 'fixed') n = fields.dayRuleN.trim() !== '' ? fields.dayRuleN : rule === 'business_day' ? '5' : '2';
  const daysReference = fields.amountRule === 'per_business_day' ? defaultDaysReference(rule) : fields.daysReference;
  return { ...fields, dayRule: rule, dayRuleN: n, daysReference };
}

/** Switching the amount per business day on or off; on, the days reference follows the day rule. */
export function choosePerBusinessDay(fields: RuleFields, on: boolean): RuleFields {
  return on
    ? { ...fields, amountRule: 'per_business_day', daysReference: defaultDaysReference(fields.dayRule) }
    : { ...fields, amountRule: 'fixed' };
}

/** What the rule cannot use: not monthly, no day rule nor amount per day; a card, no shift. */
export function forcedFields(fields: RuleFields, { monthly, card }: { monthly: boolean; card: boolean }): RuleFields {
  let out = fields;
  if (!monthly) out = { ...out, dayRule: 'fixed', dayRuleN: '', amountRule: 'fixed' };
  if (card) out = { ...out, businessShift: 'none' };
  return out;
}

/** Whether the schedule counts business days (a day rule, a shift or an amount per day). */
export function usesBusinessDays(fields: RuleFields): boolean {
  return fields.dayRule !== 'fixed' || fields.businessShift !== 'none' || fields.amountRule === 'per_business_day';
}

export const DAY_MESSAGE = 'Informe qual dia (por exemplo, 5 para o 5º dia útil).';
export const DAILY_MESSAGE = 'Informe o valor por dia útil, por exemplo 33,06.';

/** The check of the rule fields, then the rule's keys. */
export function checkRule(fields: RuleFields): { keys: RuleKeys } | { error: string } {
  const nText = fields.dayRuleN.trim();
  const n = /^\d{1,2}$/.test(nText) ? Number(nText) : null;
  if (fields.dayRule !== 'fixed' && n === null) return { error: DAY_MESSAGE };
  let daily: number | null = null;
  if (fields.amountRule === 'per_business_day') {
    const parsed = parseMoney(fields.dailyAmount);
    if (parsed === undefined || parsed <= 0) return { error: DAILY_MESSAGE };
    daily = parsed;
  }
  return {
    keys: {
      dayRule: fields.dayRule,
      dayRuleN: fields.dayRule === 'fixed' ? null : n,
      businessShift: fields.businessShift,
      amountRule: fields.amountRule,
      dailyAmount: daily,
      daysReference: fields.daysReference,
    },
  };
}

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/**
 * "1 lançamento previsto cancelado, 1 lançamento previsto criado, 2 datas puladas."; `cancelled`
 * counts what an edit of a rule cancelled before the run. Null when nothing happened.
 */
export function syncSummary(run: RecurringSyncResult, cancelled = 0): string | null {
  const parts: string[] = [];
  if (cancelled > 0)
    parts.push(plural(cancelled, 'lançamento previsto cancelado', 'lançamentos previstos cancelados'));
  if (run.generatedPending > 0)
    parts.push(plural(run.generatedPending, 'lançamento previsto criado', 'lançamentos previstos criados'));
  if (run.generatedPurchases > 0)
    parts.push(`${plural(run.generatedPurchases, 'compra lançada', 'compras lançadas')} no cartão`);
  if (run.skipped.length > 0) parts.push(plural(run.skipped.length, 'data pulada', 'datas puladas'));
  return parts.length ? `${parts.join(', ')}.` : null;
}

/** "({n} dias úteis × R$ 33,06)" when both are known. */
export function businessDaysNote(days: number | null | undefined, daily: number | null): string | null {
  if (days === null || days === undefined || daily === null) return null;
  return `(${days} dias úteis × ${formatMoney(daily)})`;
}

export const HOLIDAYS_OFF =
  'Os feriados nacionais estão desligados: só sábados e domingos contam como dia não útil. Ligue em Configurações → Funções online.';

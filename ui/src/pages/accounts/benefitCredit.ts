// The monthly credit that a new benefit account can bring along: a recurring income rule in the
// new account, by business day or a fixed amount, on the kind's usual day. Pure: the form renders
// and sends.
import type { AccountList, BenefitKind } from '../../api/accounts';
import type { Category } from '../../api/categories';
import type { RecurringInput, RuleKeys, ScheduleInput } from '../../api/recurring';
import { parseMoney } from '../../lib/format';
import { type RuleFields, checkRule, defaultDaysReference, newRuleFields } from '../../lib/schedule';

export type CreditWay = 'daily' | 'fixed';

export interface CreditDraft {
  on: boolean;
  way: CreditWay;
  fields: RuleFields;
  /** The fixed monthly amount as typed. */
  monthly: string;
  /** The chosen income category, or null while the default one is taken. */
  category: string | null;
}

export const CREDIT_AMOUNT_MESSAGE = 'Informe o valor do crédito mensal, por exemplo 1.144,56.';
export const CREDIT_CATEGORY_MESSAGE = 'Escolha a categoria da receita do crédito.';

/** The kind's usual credit day with no shift, paid per business day, keeping the daily amount. */
export function kindCreditFields(kind: BenefitKind, dailyAmount = ''): RuleFields {
  const dayRule = kind === 'food' ? 'business_day' : 'business_from_end';
  return {
    ...newRuleFields(),
    dayRule,
    dayRuleN: kind === 'food' ? '5' : '2',
    businessShift: 'none',
    amountRule: 'per_business_day',
    dailyAmount,
    daysReference: defaultDaysReference(dayRule),
  };
}

export function newCreditDraft(kind: BenefitKind): CreditDraft {
  return { on: true, way: 'daily', fields: kindCreditFields(kind), monthly: '', category: null };
}

const BENEFIT_WORDS = ['vale', 'benef', 'alimenta', 'refei'];

/** The active income categories, and the first whose name speaks of a benefit. */
export function incomeCategories(list: readonly Category[]): { all: Category[]; suggested: string } {
  const all = list.filter((c) => c.kind === 'income' && c.active);
  const hit = all.find((c) => {
    const name = c.name.toLocaleLowerCase('pt-BR');
    return BENEFIT_WORDS.some((w) => name.includes(w));
  });
  return { all, suggested: hit?.id ?? '' };
}

/** The credit rule's keys and monthly amount (0 by business day), or the first failed check. */
export function creditRule(draft: CreditDraft): { keys: RuleKeys; amount: number } | { error: string } {
  const fields: RuleFields = { ...draft.fields, amountRule: draft.way === 'daily' ? 'per_business_day' : 'fixed' };
  const rule = checkRule(fields);
  if ('error' in rule) return rule;
  if (draft.way === 'daily') return { keys: rule.keys, amount: 0 };
  const amount = parseMoney(draft.monthly);
  if (amount === undefined || amount <= 0) return { error: CREDIT_AMOUNT_MESSAGE };
  return { keys: rule.keys, amount };
}

/** The schedule previewed under the form, or null while the credit is off or not valid. */
export function creditSchedule(draft: CreditDraft, today: string): ScheduleInput | null {
  if (!draft.on) return null;
  const rule = creditRule(draft);
  if ('error' in rule) return null;
  return {
    frequency: 'monthly',
    intervalCount: 1,
    startDate: today,
    endDate: null,
    occurrences: null,
    amount: rule.amount,
    ...rule.keys,
  };
}

/** The income rule "Crédito {nome}" in the new account. */
export function creditInput(
  rule: { keys: RuleKeys; amount: number },
  account: { id: string; name: string },
  categoryId: string,
  responsibleUserId: string | null,
  today: string,
): RecurringInput {
  return {
    type: 'income',
    description: `Crédito ${account.name}`,
    amount: rule.amount,
    frequency: 'monthly',
    intervalCount: 1,
    startDate: today,
    endDate: null,
    occurrences: null,
    accountId: account.id,
    creditCardId: null,
    destinationAccountId: null,
    categoryId,
    responsibleUserId,
    ...rule.keys,
  };
}

/** The account just created: the active benefit account named as typed, blanks collapsed. */
export function findNewBenefit(list: AccountList, typedName: string): { id: string; name: string } | undefined {
  const name = typedName.replace(/\s+/g, ' ').trim();
  return list.accounts.find((a) => a.active && a.type === 'benefit' && a.name === name);
}

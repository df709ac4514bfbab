import { describe, expect, it } from 'vitest';
import type { AccountList } from '../../api/accounts';
import type { Category } from '../../api/categories';
import { DAILY_MESSAGE, DAY_MESSAGE } from '../../lib/schedule';
import {
  CREDIT_AMOUNT_MESSAGE,
  creditInput,
  creditRule,
  creditSchedule,
  findNewBenefit,
  incomeCategories,
  kindCreditFields,
  newCreditDraft,
} from './benefitCredit';

const category = (id: string, name: string, kind: 'income' | 'expense' = 'income', active = true): Category => ({
  id,
  name,
  kind,
  parentId: null,
  color: null,
  active,
  budgetRollover: false,
  taxDeductible: null,
});

describe('benefit credit', () => {
  it('takes the kind usual day: fifth business day for food, last but one for the others', () => {
    expect(kindCreditFields('food')).toMatchObject({ dayRule: 'business_day', dayRuleN: '5', daysReference: 'same_month' });
    expect(kindCreditFields('meal', '33,06')).toMatchObject({
      dayRule: 'business_from_end',
      dayRuleN: '2',
      daysReference: 'next_month',
      amountRule: 'per_business_day',
      dailyAmount: '33,06',
      businessShift: 'none',
    });
  });

  it('suggests the first active income category that speaks of a benefit', () => {
    const list = [
      category('1', 'Salário'),
      category('2', 'Vale antigo', 'income', false),
      category('3', 'Vale mercado', 'expense'),
      category('4', 'REFEIÇÃO'),
      category('5', 'Benefícios'),
    ];
    expect(incomeCategories(list)).toMatchObject({ suggested: '4' });
    expect(incomeCategories(list).all.map((c) => c.id)).toEqual(['1', '4', '5']);
    expect(incomeCategories([category('1', 'Salário')]).suggested).toBe('');
  });

  it('checks the rule by the way it is credited', () => {
    const draft = newCreditDraft('food');
    expect(creditRule(draft)).toEqual({ error: DAILY_MESSAGE });
    expect(creditRule({ ...draft, fields: { ...draft.fields, dayRuleN: '5a', dailyAmount: '33,06' } })).toEqual({ error: DAY_MESSAGE });
    expect(creditRule({ ...draft, way: 'fixed', monthly: '0' })).toEqual({ error: CREDIT_AMOUNT_MESSAGE });
    expect(creditRule({ ...draft, way: 'fixed', monthly: '1.144,56' })).toMatchObject({
      amount: 114456,
      keys: { amountRule: 'fixed', dailyAmount: null, dayRule: 'business_day', dayRuleN: 5 },
    });
  });

  it('previews a valid credit from today and sends it as an income in the new account', () => {
    const draft = { ...newCreditDraft('food'), fields: { ...kindCreditFields('food', '33,06') } };
    expect(creditSchedule({ ...draft, on: false }, '2025-03-15')).toBeNull();
    expect(creditSchedule(newCreditDraft('food'), '2025-03-15')).toBeNull();
    const schedule = creditSchedule(draft, '2025-03-15');
    expect(schedule).toMatchObject({ frequency: 'monthly', intervalCount: 1, startDate: '2025-03-15', amount: 0, dailyAmount: 3306 });
    const rule = creditRule(draft);
    if ('error' in rule) throw new Error(rule.error);
    expect(creditInput(rule, { id: 'acc', name: 'VA Alelo' }, 'cat', null, '2025-03-15')).toMatchObject({
      type: 'income',
      description: 'Crédito VA Alelo',
      amount: 0,
      accountId: 'acc',
      creditCardId: null,
      categoryId: 'cat',
      dayRule: 'business_day',
    });
  });

  it('finds the new account by its name with blanks collapsed', () => {
    const view = (id: string, name: string, type: 'benefit' | 'checking', active = true) =>
      ({ id, name, type, active }) as AccountList['accounts'][number];
    const list = { activeTotal: 0, accounts: [view('1', 'VA Alelo', 'checking'), view('2', 'VA Alelo', 'benefit', false), view('3', 'VA Alelo', 'benefit')] };
    expect(findNewBenefit(list, '  VA   Alelo ')).toEqual(expect.objectContaining({ id: '3' }));
    expect(findNewBenefit(list, 'VR')).toBeUndefined();
  });
});

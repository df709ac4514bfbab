import { describe, expect, it } from 'vitest';
import {
  DAILY_MESSAGE,
  DAY_MESSAGE,
  businessDaysNote,
  checkRule,
  chooseDayRule,
  choosePerBusinessDay,
  dayRulePhrase,
  forcedFields,
  frequencyPhrase,
  intervalQuestion,
  newRuleFields,
  ruleFieldsFrom,
  syncSummary,
} from './schedule';

describe('phrases', () => {
  it.each([
    ['monthly', 1, 'Todo mês'],
    ['weekly', 1, 'Toda semana'],
    ['yearly', 0, 'Todo ano'],
    ['custom', 1, 'Todo dia'],
    ['monthly', 2, 'A cada 2 meses'],
    ['custom', 15, 'A cada 15 dias'],
  ] as const)('%s every %i reads %s', (frequency, n, text) => {
    expect(frequencyPhrase(frequency, n)).toBe(text);
  });

  it.each([
    ['weekly', 'A cada quantas semanas'],
    ['monthly', 'A cada quantos meses'],
    ['yearly', 'A cada quantos anos'],
    ['custom', 'A cada quantos dias'],
  ] as const)('asks the %s interval as %s', (frequency, text) => {
    expect(intervalQuestion(frequency)).toBe(text);
  });

  it.each([
    ['fixed', null, null],
    ['business_from_end', 1, 'último dia útil'],
    ['business_from_end', 4, '4º dia útil contando do fim'],
    ['calendar_from_end', 2, 'penúltimo dia do mês'],
    ['calendar_from_end', 3, 'antepenúltimo dia do mês'],
    ['calendar_from_end', 5, '5º dia contando do fim do mês'],
    ['business_day', 5, '5º dia útil'],
    ['business_day', 0, '1º dia útil'],
  ] as const)('%s with n %s reads %s', (rule, n, text) => {
    expect(dayRulePhrase(rule, n)).toBe(text);
  });

  it('sums up a generation run', () => {
    const skip = { recurringId: 'r', date: '2025-03-01', description: 'x', reason: 'y' };
    expect(syncSummary({ generatedPending: 1, generatedPurchases: 0, skipped: [skip, skip] })).toBe(
      '1 lançamento previsto criado, 2 datas puladas.',
    );
    expect(syncSummary({ generatedPending: 3, generatedPurchases: 1, skipped: [skip] })).toBe(
      '3 lançamentos previstos criados, 1 compra lançada no cartão, 1 data pulada.',
    );
    expect(syncSummary({ generatedPending: 0, generatedPurchases: 2, skipped: [] })).toBe('2 compras lançadas no cartão.');
    expect(syncSummary({ generatedPending: 0, generatedPurchases: 0, skipped: [] })).toBeNull();
    // What an edit cancelled comes first, even when the run made nothing.
    expect(syncSummary({ generatedPending: 1, generatedPurchases: 0, skipped: [] }, 2)).toBe(
      '2 lançamentos previstos cancelados, 1 lançamento previsto criado.',
    );
    expect(syncSummary({ generatedPending: 0, generatedPurchases: 0, skipped: [] }, 1)).toBe(
      '1 lançamento previsto cancelado.',
    );
  });

  it('notes the business days of a date only when both figures are known', () => {
    expect(businessDaysNote(21, 3306)).toBe('(21 dias úteis × R$ 33,06)');
    expect(businessDaysNote(null, 3306)).toBeNull();
    expect(businessDaysNote(21, null)).toBeNull();
  });
});

describe('rule fields', () => {
  it('chooses a day rule: n emptied for fixed, kept, or 5 / 2 by default', () => {
    const base = newRuleFields();
    expect(chooseDayRule(base, 'business_day').dayRuleN).toBe('5');
    expect(chooseDayRule(base, 'business_from_end').dayRuleN).toBe('2');
    expect(chooseDayRule(base, 'calendar_from_end').dayRuleN).toBe('2');
    const typed = { ...base, dayRule: 'business_day' as const, dayRuleN: '7' };
    expect(chooseDayRule(typed, 'business_from_end').dayRuleN).toBe('7');
    expect(chooseDayRule(typed, 'fixed').dayRuleN).toBe('');
  });

  it('moves the days reference with the day rule only for an amount per business day', () => {
    const fixed = chooseDayRule(newRuleFields(), 'business_from_end');
    expect(fixed.daysReference).toBe('same_month');
    const perDay = choosePerBusinessDay(newRuleFields(), true);
    expect(perDay.daysReference).toBe('same_month');
    expect(chooseDayRule(perDay, 'business_from_end').daysReference).toBe('next_month');
    expect(choosePerBusinessDay(chooseDayRule(newRuleFields(), 'calendar_from_end'), true).daysReference).toBe('next_month');
  });

  it('forces fixed rules when not monthly and no shift for a card', () => {
    const fields = { ...newRuleFields(), dayRule: 'business_day' as const, dayRuleN: '5', amountRule: 'per_business_day' as const, businessShift: 'next' as const };
    const weekly = forcedFields(fields, { monthly: false, card: false });
    expect([weekly.dayRule, weekly.amountRule, weekly.businessShift]).toEqual(['fixed', 'fixed', 'next']);
    const card = forcedFields(fields, { monthly: true, card: true });
    expect([card.dayRule, card.amountRule, card.businessShift]).toEqual(['business_day', 'per_business_day', 'none']);
  });

  it.each(['', '5a', '123', ' '])('refuses the n %j of a business day', (n) => {
    expect(checkRule({ ...newRuleFields(), dayRule: 'business_day', dayRuleN: n })).toEqual({ error: DAY_MESSAGE });
  });

  it.each(['', '0', '0,00', 'abc', '-1'])('refuses the daily amount %j', (daily) => {
    expect(checkRule({ ...newRuleFields(), amountRule: 'per_business_day', dailyAmount: daily })).toEqual({
      error: DAILY_MESSAGE,
    });
  });

  it('turns the fields into keys', () => {
    expect(checkRule({ ...newRuleFields(), dayRule: 'business_day', dayRuleN: ' 5 ', amountRule: 'per_business_day', dailyAmount: '33,06' })).toEqual({
      keys: {
        dayRule: 'business_day',
        dayRuleN: 5,
        businessShift: 'none',
        amountRule: 'per_business_day',
        dailyAmount: 3306,
        daysReference: 'same_month',
      },
    });
    // A fixed day sends no n, whatever the box held; a fixed amount no daily amount.
    expect(checkRule({ ...newRuleFields(), dayRuleN: '9', dailyAmount: '10' })).toEqual({
      keys: { dayRule: 'fixed', dayRuleN: null, businessShift: 'none', amountRule: 'fixed', dailyAmount: null, daysReference: 'same_month' },
    });
  });

  it('reads a stored rule back as text', () => {
    expect(
      ruleFieldsFrom({ dayRule: 'business_from_end', dayRuleN: 2, businessShift: 'none', amountRule: 'per_business_day', dailyAmount: 123456, daysReference: 'next_month' }),
    ).toEqual({ dayRule: 'business_from_end', dayRuleN: '2', businessShift: 'none', amountRule: 'per_business_day', dailyAmount: '1.234,56', daysReference: 'next_month' });
  });
});

import { describe, expect, it } from 'vitest';
import type { RecurringItem } from '../../api/recurring';
import { DAY_MESSAGE } from '../../lib/schedule';
import {
  AMOUNT_MESSAGE,
  COUNT_MESSAGE,
  END_MESSAGE,
  INTERVAL_MESSAGE,
  type RuleDraft,
  START_MESSAGE,
  changeType,
  checkRuleDraft,
  deleteQuestion,
  newRuleDraft,
  nextLine,
  pastCountText,
  ruleDraftFrom,
  rowParts,
  scheduleOf,
} from './ruleDraft';

const draft = (patch: Partial<RuleDraft> = {}): RuleDraft => ({
  ...newRuleDraft('2025-03-15'),
  description: 'Aluguel',
  amount: '1.500,00',
  source: 'a:acc',
  category: 'cat',
  ...patch,
});

const item = (patch: Partial<RecurringItem> = {}): RecurringItem => ({
  id: 'r1',
  type: 'expense',
  description: 'Aluguel',
  amount: 150000,
  frequency: 'monthly',
  intervalCount: 1,
  startDate: '2025-01-10',
  endDate: null,
  occurrences: null,
  accountId: 'acc',
  accountName: 'Conta Itaú',
  creditCardId: null,
  creditCardName: null,
  destinationAccountId: null,
  destinationAccountName: null,
  categoryId: 'cat',
  categoryName: 'Moradia',
  responsibleUserId: null,
  responsibleName: null,
  projectId: null,
  status: 'active',
  nextDates: [],
  nextAmounts: [],
  dayRule: 'fixed',
  dayRuleN: null,
  businessShift: 'none',
  amountRule: 'fixed',
  dailyAmount: null,
  daysReference: 'same_month',
  generatedCount: 0,
  canDelete: true,
  ...patch,
});

describe('rule draft', () => {
  it('changing the type empties the category and drops a card unless it stays an expense', () => {
    const card = draft({ source: 'k:card' });
    expect(changeType(card, 'transfer')).toMatchObject({ type: 'transfer', source: '', category: '' });
    expect(changeType(card, 'expense').source).toBe('k:card');
    expect(changeType(draft(), 'income')).toMatchObject({ source: 'a:acc', category: '' });
  });

  it('checks in order and shows the first failure', () => {
    const cases: [Partial<RuleDraft>, string][] = [
      [{ fields: { ...draft().fields, dayRule: 'business_day', dayRuleN: '5a' }, amount: 'x' }, DAY_MESSAGE],
      [{ amount: '12,345', source: '' }, AMOUNT_MESSAGE],
      [{ source: '' }, 'Escolha a conta ou o cartão.'],
      [{ source: '', type: 'income' }, 'Escolha a conta.'],
      [{ source: '', type: 'transfer' }, 'Escolha a conta de origem.'],
      [{ type: 'transfer', interval: 'x' }, 'Escolha a conta de destino.'],
      [{ interval: '12345' }, INTERVAL_MESSAGE],
      [{ startDate: '2025-02-30' }, START_MESSAGE],
      [{ endKind: 'date', endDate: '' }, END_MESSAGE],
      [{ endKind: 'count', occurrences: '3x' }, COUNT_MESSAGE],
    ];
    for (const [patch, message] of cases) expect(checkRuleDraft(draft(patch))).toEqual({ error: message });
  });

  it('sends fixed rules for a weekly rule and no shift for a card', () => {
    const fields = { ...draft().fields, dayRule: 'business_day' as const, dayRuleN: '5a', amountRule: 'per_business_day' as const, dailyAmount: '', businessShift: 'next' as const };
    const weekly = checkRuleDraft(draft({ frequency: 'weekly', fields }));
    expect(weekly).toMatchObject({ input: { dayRule: 'fixed', dayRuleN: null, amountRule: 'fixed', dailyAmount: null, amount: 150000 } });
    const card = checkRuleDraft(draft({ source: 'k:card', fields: { ...draft().fields, businessShift: 'next' } }));
    expect(card).toMatchObject({ input: { businessShift: 'none', accountId: null, creditCardId: 'card' } });
  });

  it('builds the input of a transfer and of a rule paid per business day', () => {
    const transfer = checkRuleDraft(draft({ type: 'transfer', destination: 'acc2', category: 'ignored', endKind: 'count', occurrences: '12' }));
    expect(transfer).toMatchObject({
      input: { accountId: 'acc', creditCardId: null, destinationAccountId: 'acc2', categoryId: '', occurrences: 12, endDate: null },
    });
    const perDay = checkRuleDraft(
      draft({ amount: '', fields: { ...draft().fields, amountRule: 'per_business_day', dailyAmount: '33,06' } }),
    );
    expect(perDay).toMatchObject({ input: { amount: 0, dailyAmount: 3306, destinationAccountId: null, projectId: null } });
  });

  it('previews only a complete schedule, with the same forcing', () => {
    expect(scheduleOf(draft({ interval: '' }))).toBeNull();
    expect(scheduleOf(draft({ startDate: '15/03/2025' }))).toBeNull();
    expect(scheduleOf(draft({ endKind: 'count', occurrences: '' }))).toBeNull();
    expect(scheduleOf(draft({ fields: { ...draft().fields, dayRule: 'business_day', dayRuleN: '' } }))).toBeNull();
    expect(scheduleOf(draft({ amount: '' }))).toMatchObject({ amount: null, intervalCount: 1, startDate: '2025-03-15' });
    expect(scheduleOf(draft({ frequency: 'weekly', interval: '2', fields: { ...draft().fields, dayRule: 'business_day', dayRuleN: '' } }))).toMatchObject({
      frequency: 'weekly',
      intervalCount: 2,
      dayRule: 'fixed',
      amount: 150000,
    });
  });

  it('fills the draft from a stored rule', () => {
    const stored = ruleDraftFrom(item({ creditCardId: 'card', accountId: null, occurrences: 10, amount: 4990 }));
    expect(stored).toMatchObject({ source: 'k:card', endKind: 'count', occurrences: '10', amount: '49,90', interval: '1' });
    expect(ruleDraftFrom(item({ endDate: '2025-12-31' })).endKind).toBe('date');
    // A rule ended before its start (moved later) goes back with the end it stores, which saving keeps.
    const ended = ruleDraftFrom(item({ startDate: '2025-05-20', endDate: '2025-04-25', status: 'ended' }));
    expect(checkRuleDraft(ended)).toMatchObject({ input: { startDate: '2025-05-20', endDate: '2025-04-25', occurrences: null } });
    expect(scheduleOf(ended)).toMatchObject({ startDate: '2025-05-20', endDate: '2025-04-25' });
  });
});

describe('rule row texts', () => {
  it('joins the parts that exist', () => {
    expect(rowParts(item({ dayRule: 'business_from_end', dayRuleN: 1, responsibleName: 'Bia' }))).toEqual([
      'Todo mês',
      'último dia útil',
      'Conta Itaú',
      'Moradia',
      'Bia',
    ]);
    expect(
      rowParts(item({ type: 'income', amountRule: 'per_business_day', dailyAmount: 3306, dayRule: 'business_day', dayRuleN: 5 })),
    ).toEqual(['Todo mês', '5º dia útil', 'R$ 33,06 por dia útil', 'Conta Itaú', 'Moradia']);
    expect(rowParts(item({ creditCardId: 'k', creditCardName: 'Nubank', frequency: 'weekly', intervalCount: 2 }))).toEqual([
      'A cada 2 semanas',
      'Cartão Nubank',
      'Moradia',
    ]);
    expect(rowParts(item({ type: 'transfer', destinationAccountName: 'Poupança', categoryName: '' }))).toEqual([
      'Todo mês',
      'Conta Itaú → Poupança',
    ]);
  });

  it('says what comes next', () => {
    expect(nextLine(item({ nextDates: ['2025-04-10', '2025-05-10'] }))).toBe('Próximas: 10/04/2025, 10/05/2025');
    expect(nextLine(item({ status: 'paused' }))).toBe('Pausada: não gera nada até retomar.');
    expect(nextLine(item({ status: 'ended', endDate: '2025-02-10' }))).toBe('Terminou em 10/02/2025.');
    expect(nextLine(item({ status: 'ended' }))).toBe('Terminou.');
  });

  it('words the past dates and the delete question', () => {
    expect(pastCountText(3, false)).toBe(
      '3 datas já passaram e serão lançadas como previsto, para você confirmar ou cancelar em Lançamentos.',
    );
    expect(pastCountText(1, true)).toBe('1 data já passou e será lançada como compra no cartão.');
    expect(deleteQuestion(item())).toBe('Excluir Aluguel?');
    expect(deleteQuestion(item({ generatedCount: 2 }))).toBe('Excluir Aluguel? Os previstos futuros dela são cancelados.');
  });
});

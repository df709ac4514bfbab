import { describe, expect, it } from 'vitest';
import type { DetectedSubscription } from '../../api/planning';
import { createdNotice, detectedLine, subscriptionRule } from './subscriptions';

const charge = (patch: Partial<DetectedSubscription> = {}): DetectedSubscription => ({
  key: 'netflix',
  description: 'Netflix',
  lastAmount: 5590,
  previousAmount: 4490,
  increaseBp: 2449,
  months: 4,
  lastDate: '2025-01-31',
  accountId: null,
  creditCardId: 'card',
  categoryId: 'cat',
  sourceName: 'Nubank',
  ...patch,
});

describe('subscriptions', () => {
  it('starts the rule a month after the last charge, on the month last day when shorter', () => {
    const rule = subscriptionRule(charge());
    if ('error' in rule) throw new Error(rule.error);
    expect(rule.input).toMatchObject({
      type: 'expense',
      description: 'Netflix',
      amount: 5590,
      frequency: 'monthly',
      intervalCount: 1,
      startDate: '2025-02-28',
      endDate: null,
      occurrences: null,
      accountId: null,
      creditCardId: 'card',
      destinationAccountId: null,
      categoryId: 'cat',
      responsibleUserId: null,
    });
    expect(createdNotice(rule.input)).toBe('Recorrência criada: Netflix, todo mês a partir de 28/02/2025.');
    const fromAccount = subscriptionRule(charge({ lastDate: '2024-12-15', creditCardId: null, accountId: 'acc' }));
    expect(fromAccount).toMatchObject({ input: { startDate: '2025-01-15', accountId: 'acc', creditCardId: null } });
  });

  it('refuses a charge without a category, naming it', () => {
    expect(subscriptionRule(charge({ categoryId: null }))).toEqual({
      error: 'Netflix não tem categoria: dê uma categoria ao último lançamento e tente de novo.',
    });
  });

  it('describes a found charge', () => {
    expect(detectedLine(charge())).toBe('4 meses seguidos · última em 31/01/2025 · Nubank');
    expect(detectedLine(charge({ sourceName: null }))).toBe('4 meses seguidos · última em 31/01/2025');
  });
});

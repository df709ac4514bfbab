import { describe, expect, it } from 'vitest';
import type { GoalView } from '../../api/goals';
import {
  AMOUNT_MESSAGE,
  DATE_MESSAGE,
  DEADLINE_MESSAGE,
  TARGET_MESSAGE,
  TRANSFER_MESSAGE,
  checkGoalDraft,
  checkMovementDraft,
  chooseFrom,
  chooseKind,
  detailParts,
  newGoalDraft,
  ringText,
  ringTone,
  statusSentence,
} from './goalDraft';

function goal(over: Partial<GoalView>): GoalView {
  return {
    id: 'g',
    name: 'Viagem',
    active: true,
    targetAmount: 100000,
    currentAmount: 0,
    progressPercent: 0,
    remaining: 100000,
    deadline: null,
    completed: false,
    overdue: false,
    monthsLeft: null,
    monthlyNeeded: null,
    reserveMonths: null,
    reserveMonthlyExpense: null,
    accountId: null,
    accountName: null,
    inflationAdjusted: false,
    targetBase: null,
    targetBaseMonth: null,
    responsibleUserId: null,
    responsibleName: null,
    description: null,
    hasMovements: false,
    ...over,
  };
}

describe('goal form', () => {
  it('checks target then deadline, and trims the description', () => {
    const draft = { ...newGoalDraft(), name: 'Viagem', target: '10.000,00', description: '  praia  ' };
    expect(checkGoalDraft({ ...draft, target: '0' }, null)).toEqual({ error: TARGET_MESSAGE });
    expect(checkGoalDraft({ ...draft, target: 'abc', deadline: 'x' }, null)).toEqual({ error: TARGET_MESSAGE });
    expect(checkGoalDraft({ ...draft, deadline: '2025-02-30' }, null)).toEqual({ error: DEADLINE_MESSAGE });
    expect(checkGoalDraft({ ...draft, inflation: true }, null)).toEqual({
      input: {
        name: 'Viagem',
        targetAmount: 1000000,
        deadline: null,
        responsibleUserId: null,
        description: 'praia',
        accountId: null,
        inflationAdjusted: true,
        reserveMonths: null,
      },
    });
  });

  it('sends a reserve with a known average as one centavo and never corrected', () => {
    const reserve = chooseKind({ ...newGoalDraft(), inflation: true }, true);
    expect(reserve).toMatchObject({ name: 'Reserva de emergência', reserveMonths: 6 });
    expect(checkGoalDraft(reserve, 250000)).toMatchObject({ input: { targetAmount: 1, reserveMonths: 6, inflationAdjusted: false } });
    expect(checkGoalDraft(reserve, null)).toEqual({ error: TARGET_MESSAGE });
    expect(chooseKind({ ...newGoalDraft(), name: 'Colchão', reserveMonths: 9 }, true)).toMatchObject({ name: 'Colchão', reserveMonths: 9 });
    expect(chooseKind(reserve, false).reserveMonths).toBeNull();
  });
});

describe('movement form', () => {
  const draft = { amount: '250,00', date: '2025-03-15', transfer: false, fromAccountId: 'a', toAccountId: 'b' };
  it('checks amount, date and the two accounts of a transfer', () => {
    expect(checkMovementDraft({ ...draft, amount: '0' })).toEqual({ error: AMOUNT_MESSAGE });
    expect(checkMovementDraft({ ...draft, date: '' })).toEqual({ error: DATE_MESSAGE });
    expect(checkMovementDraft(draft)).toEqual({ input: { amount: 25000, date: '2025-03-15' } });
    expect(checkMovementDraft({ ...draft, transfer: true, toAccountId: '' })).toEqual({ error: TRANSFER_MESSAGE });
    expect(checkMovementDraft({ ...draft, transfer: true })).toEqual({
      input: { amount: 25000, date: '2025-03-15', fromAccountId: 'a', toAccountId: 'b' },
    });
  });

  it('moves the destination away from the account chosen as origin', () => {
    expect(chooseFrom(draft, 'b', ['a', 'b', 'c'])).toMatchObject({ fromAccountId: 'b', toAccountId: 'a' });
    expect(chooseFrom(draft, 'c', ['a', 'b', 'c'])).toMatchObject({ fromAccountId: 'c', toAccountId: 'b' });
  });
});

describe('goal texts', () => {
  it.each([
    [goal({ completed: true, progressPercent: 250 }), 'Meta concluída — 250% do alvo.', 'income'],
    [goal({ completed: true, progressPercent: 100 }), 'Meta concluída.', 'income'],
    [goal({ overdue: true, deadline: '2025-02-28', remaining: 50000 }), 'Prazo vencido em 28/02/2025. Faltam R$ 500,00.', 'expense'],
    [goal({ deadline: '2025-03-31', monthsLeft: 1, monthlyNeeded: 7500 }), 'Guardar R$ 75,00 neste mês para chegar até 31/03/2025.', 'primary'],
    [goal({ deadline: '2025-12-31', monthsLeft: 10, monthlyNeeded: 10000 }), 'Guardar R$ 100,00 por mês nos próximos 10 meses para chegar até 31/12/2025.', 'primary'],
    [goal({ deadline: '2025-12-31', monthsLeft: null, monthlyNeeded: null, remaining: 300 }), 'Guardar R$ 3,00 por mês nos próximos 0 meses para chegar até 31/12/2025.', 'primary'],
  ])('sentence %#', (g, text, tone) => {
    expect(statusSentence(g)?.text).toBe(text);
    expect(ringTone(g)).toBe(tone);
  });

  it('has no sentence without deadline and caps the ring at 999%', () => {
    expect(statusSentence(goal({}))).toBeNull();
    expect([ringText(250), ringText(999), ringText(1500)]).toEqual(['250%', '999%', '999%']);
  });

  it('joins the details that exist', () => {
    const texts = (g: GoalView) => detailParts(g).map((p) => p.text);
    expect(texts(goal({ reserveMonths: 6 }))).toEqual(['Reserva de emergência: 6 meses de gasto']);
    expect(
      texts(
        goal({
          reserveMonths: 3,
          reserveMonthlyExpense: 250000,
          accountId: 'a',
          accountName: 'Poupança',
          responsibleName: 'Bia',
          description: 'Para emergências',
        }),
      ),
    ).toEqual([
      'Reserva de emergência: 3 meses do gasto médio (R$ 2.500,00/mês)',
      'Acompanha o saldo de Poupança',
      'Responsável: Bia',
      'Para emergências',
    ]);
    expect(texts(goal({ inflationAdjusted: true, targetBase: 500000, targetBaseMonth: '2024-07' }))).toEqual([
      'Corrigida pelo IPCA: R$ 5.000,00 em 07/2024',
    ]);
    expect(texts(goal({ inflationAdjusted: true, targetBase: null, targetBaseMonth: '2024-07' }))).toEqual([]);
  });
});

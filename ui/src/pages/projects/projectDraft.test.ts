import { describe, expect, it } from 'vitest';
import { BUDGET_MESSAGE, checkProjectDraft, entriesText, newProjectDraft, projectTone, sliceColor, usedText } from './projectDraft';

describe('project form', () => {
  it('refuses a budget that is not above 0 and sends blanks as null', () => {
    const draft = { ...newProjectDraft(), name: 'Viagem' };
    for (const budget of ['0', '-10,00', 'abc', '1,234']) expect(checkProjectDraft({ ...draft, budget })).toEqual({ error: BUDGET_MESSAGE });
    expect(checkProjectDraft({ ...draft, budget: ' ', startDate: '2025-02-30', endDate: '2025-07-15', notes: '  ' })).toEqual({
      input: { name: 'Viagem', budget: null, startDate: null, endDate: '2025-07-15', notes: null },
    });
    expect(checkProjectDraft({ ...draft, budget: '5.000,00', notes: ' hotel ' })).toMatchObject({ input: { budget: 500000, notes: 'hotel' } });
  });
});

describe('project card', () => {
  it.each([
    [{ remaining: 2001, usedBp: 7999 }, 'primary'],
    [{ remaining: 2000, usedBp: 8000 }, 'warning'],
    [{ remaining: 0, usedBp: 10000 }, 'warning'],
    [{ remaining: -1, usedBp: 10001 }, 'expense'],
    [{ remaining: null, usedBp: null }, 'primary'],
  ] as const)('tone of %o is %s', (p, tone) => {
    expect(projectTone(p)).toBe(tone);
  });

  it('reads counts, percentages and slice colours', () => {
    expect([entriesText(0), entriesText(1), entriesText(2)]).toEqual(['0 lançamentos', '1 lançamento', '2 lançamentos']);
    expect([usedText(7950), usedText(15049)]).toEqual(['80%', '150%']);
    expect([sliceColor(0), sliceColor(8), sliceColor(9)]).toEqual(['var(--vm-cat-blue)', 'var(--vm-cat-slate)', 'var(--vm-cat-blue)']);
  });
});

// What the project form holds while the user types, its check and the input it sends, and the
// texts and tones of a project card. Pure: the page renders and sends.
import type { ProjectInput, ProjectSummary } from '../../api/projects';
import type { RingTone } from '../../components/charts';
import { parseDate } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { CATEGORY_PALETTE, paletteColor } from '../../lib/periods';

export const BUDGET_MESSAGE = 'Informe o orçamento em reais, ou deixe em branco.';

export interface ProjectDraft {
  name: string;
  budget: string;
  startDate: string;
  endDate: string;
  notes: string;
}

export function newProjectDraft(): ProjectDraft {
  return { name: '', budget: '', startDate: '', endDate: '', notes: '' };
}

export function projectDraftFrom(p: ProjectSummary): ProjectDraft {
  return {
    name: p.name,
    budget: p.budget === null ? '' : formatMoney(p.budget, { symbol: false }),
    startDate: p.startDate ?? '',
    endDate: p.endDate ?? '',
    notes: p.notes ?? '',
  };
}

export function checkProjectDraft(draft: ProjectDraft): { input: ProjectInput } | { error: string } {
  let budget: number | null = null;
  if (draft.budget.trim() !== '') {
    const parsed = parseMoney(draft.budget);
    if (parsed === undefined || parsed <= 0) return { error: BUDGET_MESSAGE };
    budget = parsed;
  }
  const notes = draft.notes.trim();
  return {
    input: {
      name: draft.name,
      budget,
      startDate: parseDate(draft.startDate.trim()) ?? null,
      endDate: parseDate(draft.endDate.trim()) ?? null,
      notes: notes === '' ? null : notes,
    },
  };
}

/** The ring of a project with a budget: expense past the budget, warning from 80 %. */
export function projectTone(p: Pick<ProjectSummary, 'remaining' | 'usedBp'>): RingTone {
  if (p.remaining !== null && p.remaining < 0) return 'expense';
  if (p.usedBp !== null && p.usedBp >= 8000) return 'warning';
  return 'primary';
}

export function usedText(usedBp: number): string {
  return `${Math.round(usedBp / 100)}%`;
}

export function entriesText(count: number): string {
  return count === 1 ? '1 lançamento' : `${count} lançamentos`;
}

/** The colour of the n-th slice of a project's donut: the palette in its order. */
export function sliceColor(position: number): string {
  return paletteColor(CATEGORY_PALETTE[position % CATEGORY_PALETTE.length]);
}

// What the goal forms hold while the user types, their checks and the inputs they send, and the
// texts a goal row is made of. Pure: the page renders and sends.
import type { GoalInput, GoalMovementInput, GoalView } from '../../api/goals';
import type { RingTone } from '../../components/charts';
import { formatDate, parseDate } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';

export const RESERVE_SIZES = [3, 4, 6, 9, 12] as const;
export const DEFAULT_RESERVE_MONTHS = 6;
export const RESERVE_NAME = 'Reserva de emergência';

export const TARGET_MESSAGE = 'Informe o valor alvo em reais, por exemplo 10.000,00.';
export const DEADLINE_MESSAGE = 'Informe uma data válida para o prazo, ou deixe em branco.';
export const AMOUNT_MESSAGE = 'Informe o valor em reais, por exemplo 250,00.';
export const DATE_MESSAGE = 'Informe uma data válida.';
export const TRANSFER_MESSAGE = 'Escolha a conta de onde sai e a conta para onde vai o dinheiro.';

export interface GoalDraft {
  name: string;
  target: string;
  deadline: string;
  responsible: string;
  description: string;
  accountId: string;
  inflation: boolean;
  /** The reserve size in months, or null for an ordinary goal. */
  reserveMonths: number | null;
}

export function newGoalDraft(): GoalDraft {
  return { name: '', target: '', deadline: '', responsible: '', description: '', accountId: '', inflation: false, reserveMonths: null };
}

export function goalDraftFrom(g: GoalView): GoalDraft {
  return {
    name: g.name,
    target: formatMoney(g.targetAmount, { symbol: false }),
    deadline: g.deadline ?? '',
    responsible: g.responsibleUserId ?? '',
    description: g.description ?? '',
    accountId: g.accountId ?? '',
    inflation: g.inflationAdjusted,
    reserveMonths: g.reserveMonths,
  };
}

/** The draft after choosing the kind of goal: a reserve gets its size and, when blank, its name. */
export function chooseKind(draft: GoalDraft, reserve: boolean): GoalDraft {
  if (!reserve) return { ...draft, reserveMonths: null };
  return {
    ...draft,
    reserveMonths: draft.reserveMonths ?? DEFAULT_RESERVE_MONTHS,
    name: draft.name.trim() === '' ? RESERVE_NAME : draft.name,
  };
}

/** Whether the target is asked: not for a reserve whose average spending is known. */
export function asksTarget(draft: GoalDraft, average: number | null): boolean {
  return draft.reserveMonths === null || average === null;
}

export function checkGoalDraft(draft: GoalDraft, average: number | null): { input: GoalInput } | { error: string } {
  let targetAmount = 1;
  if (asksTarget(draft, average)) {
    const target = parseMoney(draft.target);
    if (target === undefined || target <= 0) return { error: TARGET_MESSAGE };
    targetAmount = target;
  }
  let deadline: string | null = null;
  if (draft.deadline.trim() !== '') {
    const parsed = parseDate(draft.deadline.trim());
    if (parsed === undefined) return { error: DEADLINE_MESSAGE };
    deadline = parsed;
  }
  const description = draft.description.trim();
  return {
    input: {
      name: draft.name,
      targetAmount,
      deadline,
      responsibleUserId: draft.responsible || null,
      description: description === '' ? null : description,
      accountId: draft.accountId || null,
      inflationAdjusted: draft.reserveMonths === null && draft.inflation,
      reserveMonths: draft.reserveMonths,
    },
  };
}

export interface MovementDraft {
  amount: string;
  date: string;
  transfer: boolean;
  fromAccountId: string;
  toAccountId: string;
}

export function checkMovementDraft(draft: MovementDraft): { input: GoalMovementInput } | { error: string } {
  const amount = parseMoney(draft.amount);
  if (amount === undefined || amount <= 0) return { error: AMOUNT_MESSAGE };
  const date = parseDate(draft.date.trim());
  if (date === undefined) return { error: DATE_MESSAGE };
  if (!draft.transfer) return { input: { amount, date } };
  if (!draft.fromAccountId || !draft.toAccountId) return { error: TRANSFER_MESSAGE };
  return { input: { amount, date, fromAccountId: draft.fromAccountId, toAccountId: draft.toAccountId } };
}

/**
 * The transfer accounts after choosing `from`: when it takes the account that was the destination,
 * the destination moves to another active account.
 */
export function chooseFrom(draft: MovementDraft, from: string, accountIds: string[]): MovementDraft {
  let to = draft.toAccountId;
  if (to === from) to = accountIds.find((id) => id !== from) ?? '';
  return { ...draft, fromAccountId: from, toAccountId: to };
}

export type GoalState = 'completed' | 'overdue' | 'on_track' | 'open';

export function goalState(g: Pick<GoalView, 'completed' | 'overdue' | 'deadline'>): GoalState {
  if (g.completed) return 'completed';
  if (g.overdue) return 'overdue';
  return g.deadline ? 'on_track' : 'open';
}

export function ringTone(g: Pick<GoalView, 'completed' | 'overdue' | 'deadline'>): RingTone {
  const state = goalState(g);
  return state === 'completed' ? 'income' : state === 'overdue' ? 'expense' : 'primary';
}

/** The percent in the ring's centre, which shows at most 999. */
export function ringText(progress: number): string {
  return `${Math.min(progress, 999)}%`;
}

/** The sentence under a goal's bar, with its tone; null for a goal without deadline. */
export function statusSentence(g: GoalView): { text: string; tone: 'income' | 'expense' | 'muted' } | null {
  switch (goalState(g)) {
    case 'completed':
      return {
        text: g.progressPercent > 100 ? `Meta concluída — ${g.progressPercent}% do alvo.` : 'Meta concluída.',
        tone: 'income',
      };
    case 'overdue':
      return { text: `Prazo vencido em ${formatDate(g.deadline!)}. Faltam ${formatMoney(g.remaining)}.`, tone: 'expense' };
    case 'on_track': {
      const n = g.monthsLeft ?? 0;
      const value = formatMoney(g.monthlyNeeded ?? g.remaining);
      const span = n === 1 ? 'neste mês' : `por mês nos próximos ${n} meses`;
      return { text: `Guardar ${value} ${span} para chegar até ${formatDate(g.deadline!)}.`, tone: 'muted' };
    }
    default:
      return null;
  }
}

/** The parts of a goal's details line, in order; the page joins them with " · ". */
export function detailParts(g: GoalView): { key: string; text: string; family?: boolean }[] {
  const parts: { key: string; text: string; family?: boolean }[] = [];
  if (g.reserveMonths !== null) {
    parts.push({
      key: 'reserve',
      text:
        g.reserveMonthlyExpense === null
          ? `Reserva de emergência: ${g.reserveMonths} meses de gasto`
          : `Reserva de emergência: ${g.reserveMonths} meses do gasto médio (${formatMoney(g.reserveMonthlyExpense)}/mês)`,
    });
  }
  if (g.accountId !== null && g.accountName) parts.push({ key: 'account', text: `Acompanha o saldo de ${g.accountName}` });
  if (g.inflationAdjusted && g.targetBase !== null && g.targetBaseMonth) {
    const [year, month] = g.targetBaseMonth.split('-');
    parts.push({ key: 'ipca', text: `Corrigida pelo IPCA: ${formatMoney(g.targetBase)} em ${month}/${year}` });
  }
  if (g.responsibleName) parts.push({ key: 'who', text: `Responsável: ${g.responsibleName}`, family: true });
  if (g.description) parts.push({ key: 'description', text: g.description });
  return parts;
}

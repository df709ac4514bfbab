// The texts of the subscriptions page and the rule that a found charge becomes. Pure.
import type { DetectedSubscription } from '../../api/planning';
import type { RecurringInput } from '../../api/recurring';
import { addMonths, formatDate } from '../../lib/dates';

/** "{n} meses seguidos · última em {data}", then " · {origem}" when known. */
export function detectedLine(d: DetectedSubscription): string {
  return `${d.months} meses seguidos · última em ${formatDate(d.lastDate)}${d.sourceName ? ` · ${d.sourceName}` : ''}`;
}

/**
 * The monthly rule of a found charge, starting one month after its last charge (the same day,
 * or the month's last day when it is shorter); refused when the last charge has no category.
 */
export function subscriptionRule(d: DetectedSubscription): { input: RecurringInput } | { error: string } {
  if (!d.categoryId)
    return { error: `${d.description} não tem categoria: dê uma categoria ao último lançamento e tente de novo.` };
  return {
    input: {
      type: 'expense',
      description: d.description,
      amount: d.lastAmount,
      frequency: 'monthly',
      intervalCount: 1,
      startDate: addMonths(d.lastDate, 1),
      endDate: null,
      occurrences: null,
      accountId: d.creditCardId ? null : d.accountId,
      creditCardId: d.creditCardId,
      destinationAccountId: null,
      categoryId: d.categoryId,
      responsibleUserId: null,
      dayRule: 'fixed',
      dayRuleN: null,
      businessShift: 'none',
      amountRule: 'fixed',
      dailyAmount: null,
      daysReference: 'same_month',
    },
  };
}

export function createdNotice(input: RecurringInput): string {
  return `Recorrência criada: ${input.description}, todo mês a partir de ${formatDate(input.startDate)}.`;
}

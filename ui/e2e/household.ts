// The rest of a family's year in use beside its accounts and entries, so that every page has
// something to show: a budget, a goal with a deposit, a recurring rent, a SAC loan, an
// investment whose value moved a little, an asset, a project, a tag and a meal voucher. Nothing
// here is a confirmed income or expense, so the month's figures stay those of the entries.
import type { Valmora } from './harness';

export interface HouseholdIds {
  accountId: string;
  /** An expense category for the budget and the recurring rent. */
  categoryId: string;
  /** The budget's year and month. */
  year: number;
  month: number;
}

export async function furnishHousehold(valmora: Valmora, ids: HouseholdIds): Promise<void> {
  await valmora.api('set_budget', { year: ids.year, month: ids.month, categoryId: ids.categoryId, amount: 1200000 });
  const goals = await valmora.api<{ goals: { id: string; name: string }[] }>('create_goal', {
    input: {
      name: 'Viagem de férias',
      targetAmount: 800000,
      deadline: null,
      responsibleUserId: null,
      description: null,
      accountId: null,
      inflationAdjusted: false,
      reserveMonths: null,
    },
  });
  const goal = goals.goals.find((g) => g.name === 'Viagem de férias')!.id;
  await valmora.api('deposit_goal', { id: goal, input: { amount: 250000, date: `${ids.year}-${String(ids.month).padStart(2, '0')}-02` } });
  await valmora.api('create_recurring', {
    input: {
      type: 'expense',
      description: 'Aluguel',
      amount: 250000,
      frequency: 'monthly',
      intervalCount: 1,
      startDate: `${ids.year + 1}-01-10`,
      accountId: ids.accountId,
      categoryId: ids.categoryId,
    },
  });
  await valmora.api('create_liability', {
    input: {
      name: 'Financiamento do carro',
      type: 'financing',
      originalAmount: 3600000,
      currentBalance: 3600000,
      totalInstallments: 36,
      paidInstallments: 0,
      interestRateMonthly: '1',
      dueDay: 10,
      responsibleUserId: null,
      amortization: 'sac',
      firstDueDate: `${ids.year + 1}-01-10`,
    },
    today: `${ids.year}-${String(ids.month).padStart(2, '0')}-15`,
  });
  const investments = await valmora.api<{ investments: { id: string; name: string }[] }>('create_investment', {
    input: {
      name: 'Tesouro Selic',
      institution: null,
      type: 'treasury',
      quantity: null,
      averagePrice: null,
      investedAmount: 500000,
      currentValue: 500000,
      applicationDate: `${ids.year}-01-10`,
      responsibleUserId: null,
      indexer: null,
      indexerPercentBp: null,
      quoteSymbol: null,
    },
  });
  const selic = investments.investments.find((i) => i.name === 'Tesouro Selic')!.id;
  await valmora.api('update_investment_value', { id: selic, currentValue: 501000 });
  await valmora.api('create_asset', {
    input: { name: 'Carro', type: 'vehicle', currentValue: 4500000, responsibleUserId: null },
  });
  await valmora.api('create_project', { input: { name: 'Reforma da cozinha', budget: 1500000, startDate: null, endDate: null, notes: null } });
  await valmora.api('create_tag', { name: 'casa' });
}

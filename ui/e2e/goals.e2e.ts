// The goals page on a fixed day (15 March 2025, for the program and for the page): progress
// beyond the target, the sentences of a deadline this month and of a past one, the emergency
// reserve sized by the average spending, a goal that follows an account, movements with and
// without the real transfer, a refused withdrawal, archive and delete, and the page on a phone.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface GoalList {
  goals: { id: string; name: string }[];
}
interface Sent {
  command: string;
  args: Record<string, unknown>;
}

let valmora: Valmora;
let browser: Browser;
let itau = '';

const TODAY = new Date('2025-03-15T12:00:00-03:00');

async function goal(name: string, input: Record<string, unknown>, deposit?: number): Promise<string> {
  const list = await valmora.api<GoalList>('create_goal', {
    input: {
      name,
      targetAmount: 10000,
      deadline: null,
      responsibleUserId: null,
      description: null,
      accountId: null,
      inflationAdjusted: false,
      reserveMonths: null,
      ...input,
    },
  });
  const id = list.goals.find((g) => g.name === name)!.id;
  if (deposit) await valmora.api('deposit_goal', { id, input: { amount: deposit, date: '2025-03-10' } });
  return id;
}

function account(name: string, initialBalance: number) {
  return valmora.api<{ accounts: { id: string; name: string }[] }>('create_account', {
    input: {
      name,
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance,
      initialBalanceDate: '2025-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const accounts = await account('Conta Itaú', 1000000);
  itau = accounts.accounts[0].id;
  const categories = await valmora.api<{ id: string; name: string }[]>('create_category', {
    input: { name: 'Alimentação', kind: 'expense', parentId: null },
  });
  const food = categories.find((c) => c.name === 'Alimentação')!.id;
  await valmora.api('create_transaction', {
    input: {
      type: 'expense',
      description: 'Mercado',
      amount: 300000,
      date: '2025-02-10',
      accountId: itau,
      categoryId: food,
      status: 'confirmed',
    },
  });
  await goal('Viagem', { targetAmount: 10000 }, 25000);
  await goal('Carro', { targetAmount: 1000 }, 15000);
  await goal('Presente', { targetAmount: 10000, deadline: '2025-03-31' }, 2500);
  await goal('Curso', { targetAmount: 50000, deadline: '2025-02-28' });
  await goal('Poupança da casa', { accountId: itau });
  await goal('Bicicleta', { targetAmount: 100000 }, 100);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The goals page on the fixed day, recording the domain commands it sends. */
async function openGoals(options: BrowserContextOptions = {}) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/ipc/api')) return;
    sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/metas`);
  await applicationShown(page);
  await pageTitle(page, 'Metas');
  await card(page, 'Guardado nas metas ativas').waitFor();
  return { page, sent };
}

function card(page: Page, title: string): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: title }) });
}

function row(page: Page, name: string): Locator {
  return page.locator('.vm-goal-row').filter({ has: page.getByText(name, { exact: true }) });
}

function lastSent(sent: Sent[], command: string): Record<string, unknown> {
  const found = sent.filter((s) => s.command === command);
  expect(found.length, command).toBeGreaterThan(0);
  return found[found.length - 1].args;
}

describe('goals page', () => {
  it('shows progress beyond the target, capped in the ring only', async () => {
    const { page } = await openGoals();
    const trip = row(page, 'Viagem');
    await trip.getByText('Meta concluída — 250% do alvo.').waitFor();
    expect(await trip.locator('.vm-ring-text').textContent()).toBe('250%');
    expect(await trip.locator('.vm-goal-progress-line').textContent()).toContain('250%');
    expect(await trip.locator('.vm-ring-fill').evaluate((e) => (e as SVGElement).style.stroke)).toBe('var(--vm-income)');
    const car = row(page, 'Carro');
    expect(await car.locator('.vm-ring-text').textContent()).toBe('999%');
    expect(await car.locator('.vm-goal-progress-line').textContent()).toContain('1500%');
    expect(await car.getByRole('progressbar', { name: 'Progresso de Carro' }).getAttribute('aria-valuenow')).toBe('100');
  });

  it('tells what to save this month and when a deadline has passed', async () => {
    const { page } = await openGoals();
    await row(page, 'Presente').getByText('Guardar R$ 75,00 neste mês para chegar até 31/03/2025.').waitFor();
    const course = row(page, 'Curso');
    await course.getByText('Prazo vencido em 28/02/2025. Faltam R$ 500,00.').waitFor();
    expect(await course.locator('.vm-ring-fill').evaluate((e) => (e as SVGElement).style.stroke)).toBe('var(--vm-expense)');
    await card(page, 'Guardado nas metas ativas').getByText('somando os alvos.').waitFor();
  });

  it('creates an emergency reserve from the average spending', async () => {
    const average = await valmora.api<number>('monthly_expense_average');
    expect(average).toBeGreaterThan(0);
    const { page, sent } = await openGoals();
    await page.getByRole('button', { name: 'Nova meta' }).click();
    expect(await page.getByLabel('Nome').evaluate((e) => e === document.activeElement)).toBe(true);
    await page.getByLabel('Corrigir o alvo pela inflação (IPCA)').check();
    await page.getByLabel('Reserva de emergência').check();
    expect(await page.getByLabel('Nome').inputValue()).toBe('Reserva de emergência');
    expect(await page.getByLabel('Meses de gasto').inputValue()).toBe('6');
    await page.getByText('Gasto médio dos últimos meses:').waitFor();
    expect(await page.getByLabel('Valor alvo (R$)').count()).toBe(0);
    expect(await page.getByLabel('Corrigir o alvo pela inflação (IPCA)').count()).toBe(0);
    await page.getByLabel('Nome').press('Enter');
    const reserve = row(page, 'Reserva de emergência');
    await reserve.waitFor();
    const input = lastSent(sent, 'create_goal').input as Record<string, unknown>;
    expect(input).toMatchObject({ name: 'Reserva de emergência', targetAmount: 1, reserveMonths: 6, inflationAdjusted: false });
    expect(sent.filter((s) => s.command === 'monthly_expense_average')).toHaveLength(1);
    await reserve.getByText('Reserva de emergência: 6 meses do gasto médio', { exact: false }).waitFor();
  });

  it('checks the goal form in order', async () => {
    const { page, sent } = await openGoals();
    await page.getByRole('button', { name: 'Nova meta' }).click();
    await page.getByLabel('Nome').fill('Notebook');
    await page.getByLabel('Valor alvo (R$)').fill('0');
    await page.getByRole('button', { name: 'Criar meta' }).click();
    await page.getByText('Informe o valor alvo em reais, por exemplo 10.000,00.').waitFor();
    await page.getByLabel('Valor alvo (R$)').fill('4.500,00');
    await page.getByLabel('Descrição').fill('  para o trabalho  ');
    await page.getByRole('button', { name: 'Criar meta' }).click();
    await row(page, 'Notebook').waitFor();
    expect((lastSent(sent, 'create_goal').input as Record<string, unknown>)).toMatchObject({
      name: 'Notebook',
      targetAmount: 450000,
      deadline: null,
      description: 'para o trabalho',
      accountId: null,
    });
    await page.getByRole('button', { name: 'Nova meta' }).waitFor();
  });

  it('keeps movements to goals that do not follow an account and shows a refused withdrawal', async () => {
    const { page } = await openGoals();
    const house = row(page, 'Poupança da casa');
    await house.getByText('Acompanha o saldo de Conta Itaú').waitFor();
    expect(await house.getByRole('button', { name: /Aportar/ }).count()).toBe(0);
    expect(await house.getByRole('button', { name: /Retirar/ }).count()).toBe(0);
    expect(await row(page, 'Curso').getByRole('button', { name: 'Retirar de Curso' }).isDisabled()).toBe(true);

    const bike = row(page, 'Bicicleta');
    await bike.getByRole('button', { name: 'Retirar de Bicicleta' }).click();
    const amount = bike.getByLabel('Valor da retirada (R$)');
    expect(await amount.evaluate((e) => e === document.activeElement)).toBe(true);
    await bike.getByText('Guardado na meta: R$ 1,00. A retirada não pode passar disso.').waitFor();
    expect(await bike.getByText('Transferir o dinheiro de volta', { exact: false }).count()).toBe(0);
    await amount.fill('1,50');
    await amount.press('Enter');
    await bike.getByText('A retirada de R$ 1,50 é maior que o valor guardado na meta (R$ 1,00)', { exact: false }).waitFor();
    await bike.getByRole('button', { name: 'Cancelar' }).click();
    expect(await bike.locator('.vm-goal-progress-line').textContent()).toContain('R$ 1,00 de R$ 1.000,00');
  });

  it('deposits with the real transfer and lists it in the history', async () => {
    const accounts = await account('Poupança Nubank', 0);
    const nubank = accounts.accounts.find((a) => a.name === 'Poupança Nubank')!.id;
    const { page, sent } = await openGoals();
    const bike = row(page, 'Bicicleta');
    await bike.getByRole('button', { name: 'Histórico' }).click();
    await bike.getByText('Aporte').waitFor();
    await bike.getByRole('button', { name: 'Aportar em Bicicleta' }).click();
    await bike.getByLabel('Valor do aporte (R$)').fill('0');
    await bike.getByRole('button', { name: 'Aportar', exact: true }).click();
    await bike.getByText('Informe o valor em reais, por exemplo 250,00.').waitFor();
    await bike.getByLabel('Valor do aporte (R$)').fill('200,00');
    await bike.getByLabel('Transferir o dinheiro de verdade (ex.: da corrente para a poupança)').check();
    const from = bike.getByLabel('Sai da conta');
    const to = bike.getByLabel('Entra na conta');
    expect(await from.inputValue()).toBe(itau);
    expect(await to.inputValue()).toBe(nubank);
    expect(await to.locator('option').allTextContents()).toEqual(['Poupança Nubank']);
    await from.selectOption(nubank);
    expect(await to.inputValue()).toBe(itau);
    await from.selectOption(itau);
    expect(await to.inputValue()).toBe(nubank);
    await bike.getByRole('button', { name: 'Aportar', exact: true }).click();
    await bike.getByText('Aporte · Conta Itaú → Poupança Nubank').waitFor();
    expect(lastSent(sent, 'deposit_goal')).toMatchObject({
      input: { amount: 20000, date: '2025-03-15', fromAccountId: itau, toAccountId: nubank },
    });
    await bike.getByText('+R$ 200,00').waitFor();
    await bike.getByText('R$ 201,00 de R$ 1.000,00').waitFor();
    await valmora.api('archive_account', { id: nubank });
  });

  it('archives, reactivates and deletes a goal without movements', async () => {
    const { page } = await openGoals();
    const course = row(page, 'Curso');
    expect(await row(page, 'Viagem').getByRole('button', { name: 'Excluir' }).count()).toBe(0);
    await course.getByRole('button', { name: 'Arquivar' }).click();
    const archived = card(page, 'Arquivadas');
    await archived.getByText('Não entram nos totais nem recebem aportes. O histórico continua guardado.').waitFor();
    const inArchive = archived.locator('.vm-goal-row').filter({ hasText: 'Curso' });
    expect(await inArchive.getByRole('button', { name: /Aportar/ }).count()).toBe(0);
    await inArchive.getByRole('button', { name: 'Reativar' }).click();
    await archived.waitFor({ state: 'detached' });
    await row(page, 'Curso').getByRole('button', { name: 'Excluir' }).click();
    await row(page, 'Curso').getByText('Excluir Curso?').waitFor();
    await row(page, 'Curso').getByRole('button', { name: 'Excluir' }).click();
    await row(page, 'Curso').waitFor({ state: 'detached' });
  });

  it('fits a phone screen with open forms', async () => {
    const { page } = await openGoals({ viewport: { width: 390, height: 844 } });
    await page.getByRole('button', { name: 'Nova meta' }).click();
    const bike = row(page, 'Bicicleta');
    await bike.getByRole('button', { name: 'Histórico' }).click();
    await bike.getByRole('button', { name: 'Aportar em Bicicleta' }).click();
    expect(await row(page, 'Viagem').locator('.vm-ring').isVisible()).toBe(true);
    const overflow = await page.evaluate(() => {
      const main = document.querySelector('main')!;
      return { main: main.scrollWidth - main.clientWidth, doc: document.documentElement.scrollWidth - window.innerWidth };
    });
    expect(overflow).toEqual({ main: 0, doc: 0 });
  });

  it('writes the hint sentences that hold an amount as running text, on a computer and on a phone', async () => {
    for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
      const { page } = await openGoals({ viewport });
      await page.getByRole('button', { name: 'Nova meta' }).click();
      await page.locator('form').getByLabel('Reserva de emergência', { exact: true }).check();
      const reserve = page.locator('.vm-hint').filter({ hasText: 'Gasto médio dos últimos meses:' });
      await reserve.waitFor();
      const bike = row(page, 'Bicicleta');
      await bike.getByRole('button', { name: 'Retirar de Bicicleta' }).click();
      const kept = bike.locator('.vm-hint').filter({ hasText: 'Guardado na meta:' });
      await kept.waitFor();
      // A sentence is inline text: as many lines as its words need, each line as wide as the box.
      const shape = (hint: Locator) =>
        hint.evaluate((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
          return { display: getComputedStyle(el).display, lines: tops.size, overflow: el.scrollWidth - el.clientWidth };
        });
      const wide = viewport.width > 1000;
      expect(await shape(kept)).toEqual({ display: 'block', lines: wide ? 1 : 2, overflow: 0 });
      const reserveShape = await shape(reserve);
      expect(reserveShape.display).toBe('block');
      expect(reserveShape.overflow).toBe(0);
      expect(reserveShape.lines).toBeLessThanOrEqual(wide ? 1 : 4);
      await page.context().close();
    }
  });
});

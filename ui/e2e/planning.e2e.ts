// What lies ahead, on a fixed day (15 March 2025, for the program and for the page): the balance
// forecast on the recurring page going negative, the subscriptions found in the history turned
// into a rule or set aside, and the month calendar with its days, items and navigation.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}
interface AccountList {
  accounts: { id: string; name: string }[];
}

let valmora: Valmora;
let browser: Browser;
let account = '';
let lazer = '';
let moradia = '';

const TODAY = new Date('2025-03-15T12:00:00-03:00');

async function newAccount(name: string, type: string, balance: number): Promise<string> {
  const list = await valmora.api<AccountList>('create_account', {
    input: {
      name,
      institution: null,
      type,
      ownerUserId: null,
      initialBalance: balance,
      initialBalanceDate: '2024-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  return list.accounts.find((a) => a.name === name)!.id;
}

/** A confirmed expense; without a category it is divided between two (and has none of its own). */
async function expense(description: string, amount: number, date: string, categoryId: string | null) {
  const splits = categoryId
    ? []
    : [
        { categoryId: lazer, amount: 5000 },
        { categoryId: moradia, amount: amount - 5000 },
      ];
  await valmora.api('create_transaction', {
    input: { type: 'expense', description, amount, date, accountId: account, categoryId, status: 'confirmed', splits },
  });
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  account = await newAccount('Conta Itaú', 'checking', 100000);
  const savings = await newAccount('Poupança', 'savings', 0);
  const categories = await valmora.api<{ id: string; name: string }[]>('create_category', {
    input: { name: 'Lazer', kind: 'expense' },
  });
  lazer = categories.find((c) => c.name === 'Lazer')!.id;
  const housing = await valmora.api<{ id: string; name: string }[]>('create_category', {
    input: { name: 'Moradia', kind: 'expense' },
  });
  moradia = housing.find((c) => c.name === 'Moradia')!.id;
  // A streaming charge that rose in January, and a gym whose entries are divided (no category).
  await expense('Netflix', 4990, '2024-11-30', lazer);
  await expense('Netflix', 4990, '2024-12-31', lazer);
  await expense('Netflix', 5490, '2025-01-31', lazer);
  await expense('Academia', 9990, '2025-01-10', null);
  await expense('Academia', 9990, '2025-02-10', null);
  await expense('Academia', 9990, '2025-03-10', null);
  await valmora.api('create_transaction', {
    input: {
      type: 'transfer',
      description: 'Reserva',
      amount: 20000,
      date: '2025-03-05',
      accountId: account,
      destinationAccountId: savings,
      categoryId: null,
      status: 'confirmed',
    },
  });
  // The rent from April takes the balance below zero.
  await valmora.api('create_recurring', {
    input: {
      type: 'expense',
      description: 'Aluguel',
      amount: 150000,
      frequency: 'monthly',
      intervalCount: 1,
      startDate: '2025-04-10',
      endDate: null,
      occurrences: null,
      accountId: account,
      creditCardId: null,
      destinationAccountId: null,
      categoryId: moradia,
      responsibleUserId: null,
    },
  });
  // April's rent becomes a planned entry; the later ones stay recurring occurrences.
  await valmora.api('sync_recurring', { today: '2025-03-15' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function open(hash: string, title: string, viewport?: { width: number; height: number }) {
  const { page } = await openPage(browser, viewport ? { viewport } : {});
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}${hash}`);
  await applicationShown(page);
  await pageTitle(page, title);
  return { page, sent };
}

function sentOf(sent: Sent[], command: string): Record<string, unknown>[] {
  return sent.filter((s) => s.command === command).map((s) => s.args);
}

function card(page: Page, title: string): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: title }) });
}

describe('balance forecast', () => {
  it('shows the months, goes negative with a dashed zero line and follows the horizon', async () => {
    const { page, sent } = await open('#/lancamentos/recorrentes', 'Lançamentos recorrentes');
    const forecast = card(page, 'Previsão de saldo');
    const alert = forecast.getByRole('alert');
    await alert.waitFor();
    // 1.000,00 − 154,70 (streaming) − 299,70 (gym) = 545,60 in both accounts, then the rent twice.
    expect(await alert.textContent()).toBe('O saldo fica negativo: −R$ 2.454,40 em 10/05/2025.');
    expect(await forecast.locator('.vm-forecast-zero').count()).toBe(1);
    expect(sentOf(sent, 'get_forecast')).toEqual([{ months: 3 }]);
    const table = forecast.getByRole('table');
    expect(await table.locator('thead th').allTextContents()).toEqual([
      'Mês',
      'Saldo inicial',
      'Entradas',
      'Saídas',
      'Faturas',
      'Saldo final',
    ]);
    expect(await table.locator('tbody tr').count()).toBe(3);
    expect(await table.locator('tbody th').allTextContents()).toEqual(['mar/2025', 'abr/2025', 'mai/2025 menor saldo']);
    expect(await table.locator('tfoot th').textContent()).toBe('Total');
    expect(await forecast.getByRole('button', { name: '3 meses' }).getAttribute('aria-pressed')).toBe('true');

    await forecast.getByRole('button', { name: '12 meses' }).click();
    await expect.poll(() => table.locator('tbody tr').count()).toBe(12);
    expect(sentOf(sent, 'get_forecast').at(-1)).toEqual({ months: 12 });
    expect(await table.locator('tbody th').last().textContent()).toBe('fev/2026 menor saldo');
    await page.close();
  });

  it('keeps the table in its own box on a phone', async () => {
    const { page } = await open('#/lancamentos/recorrentes', 'Lançamentos recorrentes', { width: 390, height: 844 });
    const box = card(page, 'Previsão de saldo').locator('.vm-forecast-table-box');
    await box.waitFor();
    const widths = await box.evaluate((el) => ({ box: el.clientWidth, table: el.scrollWidth }));
    expect(widths.table).toBeGreaterThan(widths.box);
    const sideways = await page.evaluate(() => {
      const main = document.querySelector('.vm-main')!;
      return main.scrollWidth > main.clientWidth;
    });
    expect(sideways).toBe(false);
    await page.close();
  });
});

describe('subscriptions page', () => {
  it('turns a found charge into a rule, refuses one without category and sets one aside', async () => {
    const { page, sent } = await open('#/lancamentos/assinaturas', 'Assinaturas');
    const found = card(page, 'Encontradas no histórico');
    const netflix = found.locator('li').filter({ hasText: 'Netflix' });
    await netflix.waitFor();
    expect(await page.getByRole('link', { name: 'Recorrentes' }).getAttribute('href')).toBe('#/lancamentos/recorrentes');
    const stat = (label: string) => page.locator('.vm-stat').filter({ hasText: label }).locator('.vm-stat-value');
    // The rent (1.500,00) plus the gym (99,90) plus the streaming (54,90).
    expect(await stat('Por mês').textContent()).toBe('R$ 1.654,80');
    expect(await stat('Por ano').textContent()).toBe('R$ 19.857,60');
    expect(await netflix.locator('.vm-rec-line').textContent()).toBe('3 meses seguidos · última em 31/01/2025 · Conta Itaú');
    const rise = netflix.getByText('subiu 10,02%');
    expect(await rise.getAttribute('title')).toBe('Antes: R$ 49,90');
    expect(await card(page, 'Recorrências mensais').locator('li').allTextContents()).toEqual([
      'Aluguel · Conta ItaúR$ 1.500,00',
    ]);

    const gym = found.locator('li').filter({ hasText: 'Academia' });
    await gym.getByRole('button', { name: 'Criar recorrência' }).click();
    await page
      .getByRole('alert')
      .getByText('Academia não tem categoria: dê uma categoria ao último lançamento e tente de novo.')
      .waitFor();
    expect(sentOf(sent, 'create_recurring')).toEqual([]);

    await gym.getByRole('button', { name: 'Não é assinatura' }).click();
    await gym.waitFor({ state: 'detached' });
    expect(sentOf(sent, 'ignore_subscription')).toEqual([{ key: expect.any(String), today: '2025-03-15' }]);
    await expect.poll(() => stat('Por mês').textContent()).toBe('R$ 1.554,90');

    await netflix.getByRole('button', { name: 'Criar recorrência' }).click();
    await page.getByText('Recorrência criada: Netflix, todo mês a partir de 28/02/2025.').waitFor();
    await netflix.waitFor({ state: 'detached' });
    expect(sentOf(sent, 'create_recurring')[0].input).toMatchObject({
      type: 'expense',
      description: 'Netflix',
      amount: 5490,
      frequency: 'monthly',
      startDate: '2025-02-28',
      accountId: account,
      creditCardId: null,
      categoryId: lazer,
    });
    await found.getByText('Nada novo por aqui.').waitFor();
    await card(page, 'Recorrências mensais').getByText('Netflix').waitFor();
    expect(await stat('Por mês').textContent()).toBe('R$ 1.554,90');
    await page.close();
  });
});

describe('calendar page', () => {
  it('shows the month day by day, the chosen day items and moves between months', async () => {
    const { page, sent } = await open('#/calendario', 'Calendário');
    const grid = page.getByRole('group', { name: 'Dias de março de 2025' });
    await grid.waitFor();
    expect(sentOf(sent, 'get_calendar')).toEqual([{ month: '2025-03' }]);
    expect(await page.locator('.vm-cal-weekday').allTextContents()).toEqual(['dom', 'seg', 'ter', 'qua', 'qui', 'sex', 'sáb']);
    // March 2025 starts on a Saturday: six empty cells before the 1st.
    expect(await grid.locator('.vm-cal-empty').count()).toBe(6 + 5);
    expect(await grid.getByRole('button').count()).toBe(31);
    const side = page.locator('.vm-cal-side');
    expect(await side.getByRole('heading').textContent()).toBe('15/03/2025');
    expect(await grid.getByRole('button', { name: '15/03/2025', exact: true }).getAttribute('aria-pressed')).toBe('true');

    const gymDay = grid.getByRole('button', { name: '10/03/2025: 1 item' });
    // What shows (the short label of a narrow cell stays hidden at this width).
    expect((await gymDay.innerText()).replace(/\s+/g, ' ')).toBe('10 1 item −R$ 99,90');
    await gymDay.click();
    const items = side.getByRole('list', { name: 'Itens do dia' });
    expect(await items.locator('li').allTextContents()).toEqual([expect.stringMatching(/^feitoAcademia.*−R\$ 99,90$/)]);
    await grid.getByRole('button', { name: /^05\/03\/2025: / }).click();
    expect(await items.locator('li').allTextContents()).toEqual([expect.stringMatching(/^feitoReserva.*entre contas$/)]);
    expect(await grid.getByRole('button', { name: /^05\/03\/2025: / }).locator('.vm-cal-net').count()).toBe(0);

    // Leaving today's month clears the chosen day; coming back chooses today.
    await page.getByRole('button', { name: 'Próximo mês' }).click();
    await page.getByRole('group', { name: 'Dias de abril de 2025' }).waitFor();
    expect(await side.getByRole('heading').textContent()).toBe('Escolha um dia');
    await side.getByText('Nada neste dia.').waitFor();
    await page.getByRole('button', { name: '10/04/2025: 1 item' }).click();
    expect(await side.getByRole('list', { name: 'Itens do dia' }).locator('li').allTextContents()).toEqual([
      'previstoAluguel · Moradia−R$ 1.500,00',
    ]);
    await page.getByRole('button', { name: 'Mês anterior' }).click();
    await page.getByRole('group', { name: 'Dias de março de 2025' }).waitFor();
    expect(await side.getByRole('heading').textContent()).toBe('15/03/2025');

    // February 2026 starts on a Sunday and fills exactly four weeks.
    for (let i = 0; i < 11; i++) await page.getByRole('button', { name: 'Próximo mês' }).click();
    const feb = page.getByRole('group', { name: 'Dias de fevereiro de 2026' });
    await feb.waitFor();
    expect(await feb.getByRole('button').count()).toBe(28);
    expect(await feb.locator('.vm-cal-empty').count()).toBe(0);
    expect(sentOf(sent, 'get_calendar').at(-1)).toEqual({ month: '2026-02' });
    await feb.getByRole('button', { name: '10/02/2026: 1 item' }).click();
    expect(await side.getByRole('list', { name: 'Itens do dia' }).locator('li').allTextContents()).toEqual([
      expect.stringMatching(/^recorrenteAluguel.*−R\$ 1\.500,00$/),
    ]);
    await page.close();
  });

  it('keeps seven columns on a phone without scrolling sideways', async () => {
    const { page } = await open('#/calendario', 'Calendário', { width: 390, height: 844 });
    const grid = page.getByRole('group', { name: 'Dias de março de 2025' });
    await grid.waitFor();
    const columns = await grid.evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
    expect(columns).toBe(7);
    const sideways = await page.evaluate(() => {
      const main = document.querySelector('.vm-main')!;
      return main.scrollWidth > main.clientWidth;
    });
    expect(sideways).toBe(false);
    await page.close();
  });
});

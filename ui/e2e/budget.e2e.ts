// The budget page on a fixed day (15 March 2025, for the program and for the page): the status of
// a line with spending in a subcategory, an overrun, a budget of zero, what rolls over from
// February, the archived category, the spending without a budget, the add form's checks, removal,
// the copy of the previous month, a quick change of month and the page on a phone; the year view
// with its quick fills, the check of its months, the seasonal expenses and the copy of a year.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
    input: {
      name: 'Conta Itaú',
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance: 10000000,
      initialBalanceDate: '2024-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  const account = accounts.accounts[0].id;
  const ids: Record<string, string> = {};
  const category = async (name: string, parent?: string) => {
    const list = await valmora.api<{ id: string; name: string }[]>('create_category', {
      input: { name, kind: 'expense', parentId: parent ? ids[parent] : null },
    });
    ids[name] = list.find((c) => c.name === name)!.id;
  };
  for (const name of ['Casa', 'Lazer', 'Saúde', 'Viagem', 'Antigos', 'Educação', 'Transporte', 'Água']) await category(name);
  await category('Reforma', 'Casa');
  await valmora.api('set_category_options', { id: ids['Viagem'], options: { budgetRollover: true, taxDeductible: null } });
  const spend = (name: string | null, amount: number, date = '2025-03-05') =>
    valmora.api('create_transaction', {
      input: {
        type: 'expense',
        description: `Gasto ${name ?? 'avulso'}`,
        amount,
        date,
        accountId: account,
        categoryId: name ? ids[name] : null,
        status: 'confirmed',
      },
    });
  const budget = (name: string, amount: number, month = 3) =>
    valmora.api('set_budget', { year: 2025, month, categoryId: ids[name], amount });
  await spend('Casa', 40000);
  await spend('Reforma', 20000);
  await spend('Lazer', 160000);
  await spend('Saúde', 5000);
  await spend('Viagem', 30000, '2025-02-10');
  await spend('Transporte', 8000);
  await spend('Casa', 100001, '2024-06-10');
  await budget('Casa', 100000);
  await budget('Lazer', 150000);
  await budget('Saúde', 0);
  await budget('Viagem', 50000, 2);
  await budget('Viagem', 10000);
  await budget('Educação', 30000, 2);
  await budget('Antigos', 20000);
  await valmora.api('archive_category', { id: ids['Antigos'] });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The budget page on the fixed day, recording the domain commands it sends. */
async function openBudget(options: BrowserContextOptions = {}, setup?: (page: Page) => Promise<void>) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/ipc/api')) return;
    sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  if (setup) await setup(page);
  await page.goto(`${valmora.url}#/orcamento`);
  await applicationShown(page);
  await pageTitle(page, 'Orçamento');
  await card(page, 'Categorias orçadas').waitFor();
  return { page, sent };
}

function card(page: Page, title: string): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: title }) });
}

function line(page: Page, name: string): Locator {
  return page.locator('.vm-budget-line').filter({ has: page.getByText(name, { exact: true }) });
}

function sentOf(sent: Sent[], command: string): Record<string, unknown>[] {
  return sent.filter((s) => s.command === command).map((s) => s.args);
}

const text = async (locator: Locator) => ((await locator.textContent()) ?? '').replace(/\s+/g, ' ').trim();

describe('budget page, month view', () => {
  it('shows each line with its status, bar, spending and remainder', async () => {
    const { page } = await openBudget();
    await page.getByText('Março de 2025', { exact: true }).waitFor();
    expect(await page.getByRole('button', { name: 'Mês atual' }).count()).toBe(0);

    const home = line(page, 'Casa');
    expect(await text(home.locator('.vm-budget-status'))).toBe('Dentro do orçado · 60%');
    expect(await home.locator('.vm-budget-status').getAttribute('class')).toContain('vm-income');
    expect(await text(home.locator('.vm-budget-spent'))).toBe('Gasto R$ 600,00 de R$ 1.000,00');
    expect(await text(home.locator('.vm-budget-left'))).toBe('Restam R$ 400,00');
    expect(await home.getByRole('progressbar', { name: 'Gasto de Casa' }).getAttribute('aria-valuenow')).toBe('60');

    const fun = line(page, 'Lazer');
    expect(await text(fun.locator('.vm-budget-status'))).toBe('Estourou · 106%');
    expect(await fun.locator('.vm-budget-status').getAttribute('class')).toContain('vm-expense');
    expect(await text(fun.locator('.vm-budget-left'))).toBe('Passou R$ 100,00');
    expect(await fun.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('100');

    const health = line(page, 'Saúde');
    expect(await text(health.locator('.vm-budget-status'))).toBe('Estourou');
    expect(await health.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('100');
    expect(await health.locator('.vm-budget-bar span').evaluate((e) => (e as HTMLElement).style.width)).toBe('100%');

    const trip = line(page, 'Viagem');
    expect(await text(trip.locator('.vm-budget-spent'))).toBe(
      'Gasto R$ 0,00 de R$ 300,00 (orçado R$ 100,00 + sobra de R$ 200,00 dos meses anteriores)',
    );
    const summary = card(page, 'Total orçado em março de 2025');
    const available = await text(summary.locator('.vm-budget-available'));
    expect(available).toMatch(/^Com as sobras e estouros dos meses anteriores, dá para gastar R\$ [\d.]+,\d\d\.$/);
    expect(await summary.getByRole('progressbar', { name: 'Gasto total do mês' }).count()).toBe(1);

    const old = page.locator('.vm-budget-line').filter({ hasText: 'Antigos (arquivada)' });
    expect(await old.count()).toBe(1);
    await page.context().close();
  });

  it('lists spending without a budget and offers only categories still open to one', async () => {
    const { page } = await openBudget();
    const loose = card(page, 'Gastos sem orçamento');
    const rows = loose.locator('li');
    await rows.first().waitFor();
    const transport = rows.filter({ hasText: 'Transporte' });
    expect(await text(transport.locator('.vm-budget-amount'))).toBe('R$ 80,00');
    expect(await rows.getByRole('button', { name: 'Orçar' }).count()).toBe(1);
    await transport.getByRole('button', { name: 'Orçar' }).click();

    const form = page.getByRole('form', { name: 'Adicionar orçamento' });
    const select = form.getByLabel('Categoria');
    expect(await select.inputValue()).not.toBe('');
    const options = await select.locator('option').allTextContents();
    expect(options).toEqual(['Escolha…', 'Água', 'Educação', 'Transporte']);
    expect(await page.getByRole('button', { name: 'Adicionar orçamento' }).count()).toBe(0);
    await page.context().close();
  });

  it('checks the amount, sends zero as a budget and removes a budget after the question', async () => {
    const { page, sent } = await openBudget();
    await card(page, 'Categorias orçadas').getByRole('button', { name: 'Adicionar orçamento' }).click();
    const form = page.getByRole('form', { name: 'Adicionar orçamento' });
    await form.getByRole('button', { name: 'Orçar' }).click();
    await form.getByText('Escolha a categoria.').waitFor();
    await form.getByLabel('Categoria').selectOption({ label: 'Água' });
    await form.getByLabel('Valor (R$)').fill('-5');
    await form.getByLabel('Valor (R$)').press('Enter');
    await form.getByText('Informe o valor em reais, por exemplo 1.500,00 (0 = sem gasto planejado).').waitFor();
    expect(sentOf(sent, 'set_budget')).toEqual([]);
    await form.getByLabel('Valor (R$)').fill('0');
    await form.getByLabel('Valor (R$)').press('Enter');
    await line(page, 'Água').waitFor();
    expect(sentOf(sent, 'set_budget')).toEqual([{ year: 2025, month: 3, categoryId: expect.any(String), amount: 0 }]);
    expect(await form.count()).toBe(0);

    const water = line(page, 'Água');
    await water.getByRole('button', { name: 'Alterar o orçado de Água' }).click();
    const field = water.getByRole('textbox', { name: 'Orçado de Água' });
    expect(await field.inputValue()).toBe('0,00');
    await field.fill('abc');
    await field.press('Enter');
    await water.getByText('Informe o valor em reais, por exemplo 1.500,00 (0 = sem gasto planejado).').waitFor();
    await water.getByRole('button', { name: 'Cancelar' }).click();
    expect(await water.getByRole('alert').count()).toBe(0);
    await water.getByRole('button', { name: 'Alterar o orçado de Água' }).click();
    await field.fill('250,00');
    await field.press('Enter');
    await water.getByText('Gasto R$ 0,00 de R$ 250,00').waitFor();
    expect(await field.count()).toBe(0);
    await water.getByRole('button', { name: 'Remover o orçamento de Água' }).click();
    await water.getByText('Remover o orçamento de Água neste mês? O gasto continua registrado.').waitFor();
    const confirm = water.getByRole('button', { name: 'Remover', exact: true });
    expect(await confirm.getAttribute('class')).toContain('vm-btn-danger');
    await confirm.click();
    await line(page, 'Água').waitFor({ state: 'detached' });
    expect(sentOf(sent, 'remove_budget')).toEqual([{ year: 2025, month: 3, categoryId: expect.any(String) }]);
    await page.context().close();
  });

  it('keeps the last month chosen when an older answer comes late', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const { page } = await openBudget({}, async (p) => {
      await p.route('**/ipc/api', async (route) => {
        const body = route.request().postDataJSON() as Sent;
        if (body.command === 'get_budget_month' && body.args.month === 2) await held;
        await route.continue();
      });
    });
    await page.getByRole('button', { name: 'Mês anterior' }).click();
    await page.getByText('Fevereiro de 2025', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Mês atual' }).click();
    await card(page, 'Total orçado em março de 2025').waitFor();
    release();
    await page.getByRole('button', { name: 'Mês anterior' }).click();
    await card(page, 'Total orçado em fevereiro de 2025').waitFor();
    await page.getByRole('button', { name: 'Próximo mês' }).click();
    await card(page, 'Total orçado em março de 2025').waitFor();
    await line(page, 'Casa').waitFor();
    await page.context().close();
  });

  it('copies the previous month once, then says there is nothing more', async () => {
    const { page } = await openBudget();
    const budgeted = card(page, 'Categorias orçadas');
    await budgeted.getByRole('button', { name: 'Copiar de fevereiro de 2025' }).click();
    await budgeted.getByText('1 orçamentos copiados de fevereiro de 2025.').waitFor();
    await line(page, 'Educação').waitFor();
    await budgeted.getByRole('button', { name: 'Copiar de fevereiro de 2025' }).click();
    await budgeted
      .getByText('Nada para copiar: fevereiro de 2025 não tem orçamento para categorias que ainda não estão orçadas aqui.')
      .waitFor();
    await page.context().close();
  });

  it('says so when a month has no budget, and keeps the remainders on a phone', async () => {
    const { page } = await openBudget({ viewport: { width: 390, height: 844 } });
    expect(await text(line(page, 'Lazer').locator('.vm-budget-left'))).toBe('Passou R$ 100,00');
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    expect(width).toBeLessThanOrEqual(390);
    await page.getByRole('button', { name: 'Próximo mês' }).click();
    await card(page, 'Categorias orçadas')
      .getByText('Nenhum orçamento neste mês. Adicione um por categoria ou copie de março de 2025.')
      .waitFor();
    await page.context().close();
  });
});

describe('budget page, year view', () => {
  async function openYear(options: BrowserContextOptions = {}) {
    const opened = await openBudget(options);
    const tabs = opened.page.getByRole('tablist', { name: 'Visão do orçamento' });
    await tabs.getByRole('tab', { name: 'Mês' }).focus();
    await opened.page.keyboard.press('ArrowRight');
    expect(await tabs.getByRole('tab', { name: 'Ano' }).getAttribute('aria-selected')).toBe('true');
    await card(opened.page, 'Planejado × realizado').waitFor();
    return opened;
  }

  it('keeps a seasonal expense in its month and shows unplanned spending muted', async () => {
    const { page, sent } = await openYear();
    const seasonal = card(page, 'Gastos sazonais');
    await seasonal.getByRole('button', { name: 'Gasto sazonal' }).click();
    const form = page.getByRole('form', { name: 'Novo gasto sazonal' });
    expect(await form.getByLabel('O quê').evaluate((e) => e === document.activeElement)).toBe(true);
    await form.getByLabel('O quê').press('Enter');
    await form.getByText('Dê um nome, por exemplo IPVA.').waitFor();
    await form.getByLabel('O quê').fill('IPVA');
    await form.getByLabel('O quê').press('Enter');
    await form.getByText('Escolha a categoria.').waitFor();
    await form.getByLabel('Categoria').selectOption({ label: 'Transporte' });
    await form.getByLabel('Valor (R$)').fill('1.200,00');
    await form.getByLabel('Mês').selectOption({ label: 'julho' });
    await form.getByLabel('Até').fill('25');
    await form.getByLabel('Valor (R$)').press('Enter');
    await form.getByText('Informe os anos com 4 dígitos.').waitFor();
    await form.getByLabel('Até').fill('');
    await form.getByRole('button', { name: 'Adicionar' }).click();
    await form.waitFor({ state: 'detached' });
    const item = seasonal.getByRole('listitem');
    expect(await text(item.locator('.vm-budget-seasonal-text'))).toBe('julho IPVA · Transporte · todo ano desde 2025');
    expect(sentOf(sent, 'create_seasonal_item')[0]).toEqual({
      input: { description: 'IPVA', categoryId: expect.any(String), amount: 120000, month: 7, startYear: 2025, endYear: null },
      year: 2025,
      today: '2025-03-15',
    });

    const grid = page.getByRole('table', { name: 'Orçamento de 2025 por categoria e mês' });
    const transport = grid.getByRole('row').filter({ has: page.getByRole('button', { name: 'Editar o ano de Transporte' }) });
    const cells = transport.getByRole('cell');
    expect(await text(cells.nth(6))).toBe('1,2 mil•');
    expect(await cells.nth(6).locator('.vm-warning').getAttribute('title')).toBe('Inclui gasto sazonal');
    expect(await text(cells.nth(0))).toBe('—');
    expect(await text(cells.nth(2))).toBe('—80');
    expect(await cells.nth(2).locator('.vm-budget-cell-spent').getAttribute('class')).toContain('vm-muted');

    await item.getByRole('button', { name: 'Excluir IPVA' }).click();
    await seasonal.getByText('Nenhum gasto sazonal em 2025.').waitFor();
    await page.context().close();
  });

  it('fills the twelve months, checks them and sends blanks as null', async () => {
    const { page, sent } = await openYear();
    await page.getByRole('button', { name: 'Editar o ano de Casa' }).click();
    const form = page.getByRole('form', { name: 'Orçamento de Casa em 2025' });
    const month = (name: string) => form.getByLabel(`Orçado de Casa em ${name}`);
    const values = () => form.locator('.vm-budget-months input').evaluateAll((all) => all.map((e) => (e as HTMLInputElement).value));
    expect(await month('março').inputValue()).toBe('1.000,00');

    const average = form.getByRole('button', { name: /^Média de 2024/ });
    expect(await text(average)).toBe('Média de 2024 (R$ 84,00/mês)');
    await average.click();
    expect(await values()).toEqual(Array(12).fill('84,00'));
    await form.getByLabel('Valor', { exact: true }).fill('abc');
    await form.getByRole('button', { name: 'Repetir em todos os meses' }).click();
    await form.getByText('Informe um valor em reais, por exemplo 1.200,00.').waitFor();
    await form.getByLabel('Valor', { exact: true }).fill('0,11');
    await form.getByRole('button', { name: 'Dividir o valor anual por 12' }).click();
    expect(await values()).toEqual([...Array(11).fill('0,01'), '0,00']);
    await form.getByText('Casa em 2025 · total R$ 0,11').waitFor();

    await month('março').fill('abc');
    await form.getByRole('button', { name: 'Salvar o ano' }).click();
    await form.getByText('Valor inválido em março.').waitFor();
    expect(sentOf(sent, 'set_year_budgets')).toEqual([]);

    for (const name of ['janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho', 'julho', 'agosto', 'setembro', 'outubro', 'novembro', 'dezembro']) {
      await month(name).fill('');
    }
    await month('dezembro').press('Enter');
    await form.waitFor({ state: 'detached' });
    expect(sentOf(sent, 'set_year_budgets')).toEqual([
      { year: 2025, categoryId: expect.any(String), amounts: Array(12).fill(null), today: '2025-03-15' },
    ]);

    await page.getByRole('button', { name: 'Copiar 2024' }).click();
    await page.getByText('Nada a copiar de 2024 (ou os meses já tinham orçamento).').waitFor();
    await page.context().close();
  });

  it('scrolls only the grid on a phone', async () => {
    const { page } = await openYear({ viewport: { width: 390, height: 844 } });
    await page.getByRole('table').waitFor();
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
    const scroller = page.locator('.vm-budget-grid-scroll');
    expect(await scroller.evaluate((e) => e.scrollWidth > e.clientWidth)).toBe(true);
    await page.context().close();
  });

  it('shows the whole grid, the year column included, on a computer', async () => {
    const { page } = await openYear({ viewport: { width: 1280, height: 800 } });
    await page.getByRole('table').waitFor();
    const scroller = page.locator('.vm-budget-grid-scroll');
    expect(await scroller.evaluate((e) => e.scrollWidth - e.clientWidth)).toBeLessThanOrEqual(0);
    const yearCells = page.locator('.vm-budget-grid tr > :last-child');
    const cut = await yearCells.evaluateAll((cells) => {
      const box = document.querySelector('.vm-budget-grid-scroll')!.getBoundingClientRect();
      return cells.filter((c) => c.getBoundingClientRect().right > box.right + 0.5).map((c) => c.textContent);
    });
    expect(cut).toEqual([]);
    await page.context().close();
  });
});

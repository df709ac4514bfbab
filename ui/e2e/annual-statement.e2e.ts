// The annual table on a fixed day (15 March 2025): a year with income in one month, the groups with
// their subcategories, the change against the year before, the member filter, the workbook through
// the save dialog, a slowed answer and the page on a phone.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContextOptions, Locator, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { createAccount, createCategory } from './ledger';
import { Valmora, launchBrowser, openPage } from './harness';

interface Family {
  members: { userId: string; name: string }[];
}
interface Sent {
  command: string;
  args: Record<string, unknown>;
}

let valmora: Valmora;
let browser: Browser;
let bia = '';
let outside = '';

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  outside = mkdtempSync(join(tmpdir(), 'valmora-dre-'));
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const family = await valmora.api<Family>('add_family_member', { name: 'Bia' });
  bia = family.members.find((m) => m.name === 'Bia')!.userId;
  const accountId = await createAccount(valmora, 'Conta Itaú', { initialBalanceDate: '2022-01-01' });
  const category = (name: string, kind: 'expense' | 'income', parentId: string | null = null) =>
    createCategory(valmora, name, kind, parentId);
  const salary = await category('Salário', 'income');
  const food = await category('Alimentação', 'expense');
  const market = await category('Mercado', 'expense', food);
  const fun = await category('Lazer', 'expense');
  const entry = (type: string, description: string, amount: number, date: string, categoryId: string, extra: Record<string, unknown> = {}) =>
    valmora.api('create_transaction', {
      input: { type, description, amount, date, accountId, categoryId, status: 'confirmed', ...extra },
    });
  // 2023: only 300,00 of income in March.
  await entry('income', 'Bico', 30000, '2023-03-10', salary);
  // 2024: income in January, food with and without its subcategory, and leisure by Bia.
  await entry('income', 'Salário', 100000, '2024-01-05', salary);
  await entry('expense', 'Padaria', 10000, '2024-02-03', food);
  await entry('expense', 'Feira', 5000, '2024-02-10', market);
  await entry('expense', 'Cinema', 2000, '2024-05-10', fun, { responsibleUserId: bia });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
  if (outside) rmSync(outside, { recursive: true, force: true });
});

/** The annual table on the fixed day, recording the commands and the dialogs it asks for. */
async function openTable(setup?: (page: Page) => Promise<void>, options: BrowserContextOptions = {}) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  const dialogs: Record<string, unknown>[] = [];
  page.on('request', (request) => {
    const url = request.url();
    if (url.endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
    if (url.endsWith('/ipc/save_dialog')) dialogs.push(request.postDataJSON());
  });
  await page.clock.setFixedTime(TODAY);
  if (setup) await setup(page);
  await page.goto(`${valmora.url}#/relatorios/ano-em-tabela`);
  await applicationShown(page);
  await pageTitle(page, 'Ano em tabela 2025');
  return { page, sent, dialogs };
}

/** Answers the save dialog with `path` (the loopback host has no dialogs). */
async function answerSaveDialog(page: Page, path: string | null): Promise<void> {
  await page.unroute('**/ipc/save_dialog');
  await page.route('**/ipc/save_dialog', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(path) }),
  );
}

function table(page: Page): Locator {
  return page.locator('table.vm-year-table');
}

/** The cells of the row whose first cell reads `name`, as text. */
async function row(page: Page, name: string): Promise<string[]> {
  const tr = table(page).locator('tbody tr').filter({ has: page.locator('th', { hasText: new RegExp(`^${name}$`) }) });
  return tr.first().locator('th, td').evaluateAll((cells) => cells.map((c) => (c.textContent ?? '').trim()));
}

async function firstColumn(page: Page): Promise<string[]> {
  return table(page)
    .locator('tbody tr')
    .evaluateAll((trs) => trs.map((tr) => (tr.querySelector('th, td')?.textContent ?? '').trim()));
}

const DASHES = (n: number) => Array.from({ length: n }, () => '—');

describe('annual table', () => {
  it('shows a year with income in one month only, with its savings rate', async () => {
    const { page } = await openTable();
    await table(page).waitFor();
    await page.getByText('A média considera 3 meses; a última coluna compara com 2024.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Ano anterior' }).click();
    await pageTitle(page, 'Ano em tabela 2024');
    await page.getByRole('button', { name: 'Ano anterior' }).click();
    await pageTitle(page, 'Ano em tabela 2023');
    await table(page).locator('caption', { hasText: 'DRE da família em 2023' }).waitFor();
    await page
      .getByText(
        'Receitas e despesas confirmadas por mês (compras no cartão pela data da compra). A média considera 12 meses; a última coluna compara com 2022.',
        { exact: true },
      )
      .waitFor();

    const headings = await table(page).locator('thead th').allTextContents();
    expect(headings).toEqual(['Categoria', 'Jan', 'Fev', 'Mar', 'Abr', 'Mai', 'Jun', 'Jul', 'Ago', 'Set', 'Out', 'Nov', 'Dez', 'Total', 'Média', '2022', 'Var.']);
    expect(await row(page, 'Salário')).toEqual(['Salário', '—', '—', '300,00', ...DASHES(9), '300,00', '25,00', '—', '—']);
    expect(await row(page, 'Resultado')).toEqual(['Resultado', '—', '—', '300,00', ...DASHES(9), '300,00', '25,00', '—', '']);
    expect(await row(page, 'Taxa de poupança')).toEqual(['Taxa de poupança', '—', '—', '100,00%', ...DASHES(9), '100,00%', '', '—', '']);
    expect(await firstColumn(page)).toEqual(['Receitas', 'Salário', 'Total de receitas', '', 'Despesas', 'Total de despesas', '', 'Resultado', 'Taxa de poupança']);
    // Every row has the 17 columns, the headings of the sections span them.
    expect(await table(page).locator('tbody tr.vm-year-section th').first().getAttribute('colspan')).toBe('17');
    // Money cells never wrap; a zero is a dimmed dash.
    const zero = table(page).locator('tbody tr', { hasText: 'Salário' }).first().locator('td').first();
    expect(await zero.evaluate((td) => getComputedStyle(td).whiteSpace)).toBe('nowrap');
    expect(await zero.getAttribute('class')).toContain('vm-year-zero');
    // Without subcategories there is nothing to open.
    expect(await page.getByRole('button', { name: 'Abrir subcategorias' }).count()).toBe(0);
    expect(await table(page).locator('button').count()).toBe(0);
  });

  it('opens the subcategories, colours the change by section and keeps the first column in place', async () => {
    const { page } = await openTable();
    await table(page).waitFor();
    await page.getByRole('button', { name: 'Ano anterior' }).click();
    await table(page).locator('caption', { hasText: 'DRE da família em 2024' }).waitFor();

    // Income rose against 2023: good news in "Receitas".
    const salary = await row(page, 'Salário');
    expect(salary.slice(13)).toEqual(['1.000,00', '83,33', '300,00', '+233,33%']);
    const change = table(page).locator('tbody tr', { hasText: 'Total de receitas' }).locator('td').last();
    expect(await change.getAttribute('class')).toContain('vm-income');
    expect(await row(page, 'Total de despesas')).toEqual(['Total de despesas', '—', '150,00', '—', '—', '20,00', ...DASHES(7), '170,00', '14,16', '—', '—']);

    const open = page.getByRole('button', { name: 'Abrir Alimentação' });
    expect(await open.getAttribute('aria-expanded')).toBe('false');
    // Leisure has no subcategories and no chevron.
    expect(await page.getByRole('button', { name: 'Abrir Lazer' }).count()).toBe(0);
    expect(await firstColumn(page)).not.toContain('Mercado');

    await page.getByRole('button', { name: 'Abrir subcategorias' }).click();
    await page.getByRole('button', { name: 'Recolher subcategorias' }).waitFor();
    expect(await page.getByRole('button', { name: 'Fechar Alimentação' }).getAttribute('aria-expanded')).toBe('true');
    expect(await firstColumn(page)).toEqual([
      'Receitas',
      'Salário',
      'Total de receitas',
      '',
      'Despesas',
      'Alimentação',
      'Sem subcategoria',
      'Mercado',
      'Lazer',
      'Total de despesas',
      '',
      'Resultado',
      'Taxa de poupança',
    ]);
    expect((await row(page, 'Mercado')).slice(0, 3)).toEqual(['Mercado', '—', '50,00']);
    expect((await row(page, 'Resultado')).slice(0, 6)).toEqual(['Resultado', '1.000,00', '−150,00', '—', '—', '−20,00']);
    expect(await table(page).locator('tbody tr', { hasText: 'Resultado' }).locator('td').nth(1).getAttribute('class')).toContain('vm-expense');
    expect((await row(page, 'Taxa de poupança')).slice(1, 6)).toEqual(['100,00%', '—', '—', '—', '—']);

    await page.getByRole('button', { name: 'Fechar Alimentação' }).click();
    await page.getByRole('button', { name: 'Abrir subcategorias' }).waitFor();
    expect(await firstColumn(page)).not.toContain('Mercado');
    await page.getByRole('button', { name: 'Abrir Alimentação' }).click();
    await page.getByRole('button', { name: 'Recolher subcategorias' }).click();
    await page.getByRole('button', { name: 'Abrir Alimentação' }).waitFor();

    // The first column stays in place while the table scrolls sideways.
    const scroller = page.locator('.vm-year-table-scroll');
    const before = (await table(page).locator('tbody th', { hasText: 'Alimentação' }).boundingBox())!;
    await scroller.evaluate((el) => {
      el.scrollLeft = 400;
    });
    const after = (await table(page).locator('tbody th', { hasText: 'Alimentação' }).boundingBox())!;
    expect(Math.round(after.x)).toBe(Math.round(before.x));
    expect((await table(page).boundingBox())!.width).toBeGreaterThanOrEqual(1100);
  });

  it('filters by member', async () => {
    const { page, sent } = await openTable();
    await table(page).waitFor();
    await page.getByRole('button', { name: 'Ano anterior' }).click();
    await table(page).locator('caption', { hasText: 'DRE da família em 2024' }).waitFor();
    const members = page.getByLabel('Responsável');
    expect(await members.locator('option').allTextContents()).toEqual(['Toda a família', 'Carla Lima', 'Bia']);
    expect(await members.evaluate((el) => el.closest('[data-family-only]') !== null && el.closest('[data-no-print]') !== null)).toBe(true);
    await members.selectOption({ label: 'Bia' });
    // Bia's year: her leisure alone.
    await page.waitForFunction(() => document.querySelectorAll('table.vm-year-table tbody tr').length === 9);
    expect(await firstColumn(page)).toEqual(['Receitas', 'Total de receitas', '', 'Despesas', 'Lazer', 'Total de despesas', '', 'Resultado', 'Taxa de poupança']);
    const asked = sent.filter((s) => s.command === 'annual_statement').map((s) => s.args);
    expect(asked[0]).toEqual({ year: 2025, today: '2025-03-15', responsibleUserId: null });
    expect(asked[asked.length - 1]).toEqual({ year: 2024, today: '2025-03-15', responsibleUserId: bia });
  });

  it('saves the workbook where the user chooses, and nothing when the dialog is cancelled', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const { page, sent, dialogs } = await openTable(async (p) => {
      await p.route('**/ipc/api', async (route: Route) => {
        if ((route.request().postData() ?? '').includes('"annual_statement"')) await held;
        await route.continue();
      });
    });
    // Before the statement has arrived: no export, and the months are "os meses até hoje".
    const exportButton = page.getByRole('button', { name: 'Exportar Excel' });
    await page.getByText('A média considera os meses até hoje; a última coluna compara com 2024.', { exact: false }).waitFor();
    expect(await exportButton.isDisabled()).toBe(true);
    release();
    await table(page).waitFor();
    expect(await exportButton.isDisabled()).toBe(false);

    await answerSaveDialog(page, null);
    const answered = page.waitForResponse((r) => r.url().endsWith('/ipc/save_dialog'));
    await exportButton.click();
    await answered;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(dialogs).toEqual([{ defaultName: 'DRE 2025.xlsx', filters: [{ name: 'Planilha do Excel', extensions: ['xlsx'] }] }]);
    expect(await exportButton.isDisabled()).toBe(false);
    expect(sent.some((s) => s.command === 'export_annual_statement')).toBe(false);

    const target = join(outside, 'DRE 2025.xlsx');
    await answerSaveDialog(page, target);
    await exportButton.click();
    const message = page.getByText(`Planilha salva em ${target}`, { exact: true });
    await message.waitFor();
    expect(await message.getAttribute('class')).toContain('vm-income');
    expect(await message.getAttribute('class')).toContain('vm-selectable');
    expect(existsSync(target)).toBe(true);
    expect(sent.find((s) => s.command === 'export_annual_statement')!.args).toEqual({
      year: 2025,
      today: '2025-03-15',
      responsibleUserId: null,
      path: target,
    });
    expect(sent.filter((s) => s.command === 'export_annual_statement')).toHaveLength(1);
  });

  it('shows the export error and keeps the table', async () => {
    const { page } = await openTable();
    await table(page).waitFor();
    await answerSaveDialog(page, join(outside, 'nao-existe', 'DRE 2025.xlsx'));
    await page.getByRole('button', { name: 'Exportar Excel' }).click();
    await page.getByRole('alert').waitFor();
    expect(await table(page).count()).toBe(1);
  });

  it('ends on the last year chosen when an earlier answer is slow', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const { page } = await openTable(async (p) => {
      await p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.command === 'annual_statement' && body.args.year === 2024) await held;
        await route.continue();
      });
    });
    await table(page).waitFor();
    await page.getByRole('button', { name: 'Ano anterior' }).click();
    await pageTitle(page, 'Ano em tabela 2024');
    await page.getByRole('button', { name: 'Ano anterior' }).click();
    await table(page).locator('caption', { hasText: 'DRE da família em 2023' }).waitFor();
    const late = page.waitForResponse((r) => r.url().endsWith('/ipc/api') && (r.request().postData() ?? '').includes('"year":2024'));
    release();
    await late;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await table(page).locator('caption').textContent()).toBe('DRE da família em 2023');
    expect(await firstColumn(page)).toContain('Salário');
    expect((await row(page, 'Salário'))[3]).toBe('300,00');
  });

  it('scrolls the table inside its card on a phone, and nothing else sideways', async () => {
    const { page } = await openTable(undefined, { viewport: { width: 390, height: 844 } });
    await table(page).waitFor();
    const scroller = page.locator('.vm-year-table-scroll');
    expect(await scroller.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
    const sideways = await page.locator('.vm-main').evaluate((el) => el.scrollWidth - el.clientWidth);
    expect(sideways).toBe(0);
    for (const name of ['Exportar PDF', 'Exportar Excel', 'Ano anterior', 'Próximo ano']) {
      expect(await page.getByRole('button', { name }).evaluate((el) => el.closest('[data-no-print]') !== null), name).toBe(true);
    }
    expect(await page.getByRole('main').getByRole('link', { name: 'Relatórios', exact: true }).evaluate((el) => el.closest('[data-no-print]') !== null)).toBe(true);
  });
});

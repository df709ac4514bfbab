// The reports page on a fixed day (15 March 2025): categories and their subcategories, the
// comparison with the previous period, the custom period, the month-by-month cards, the member
// filter with a slowed answer, printing and the links to the year pages.
import type { Browser, BrowserContextOptions, Page, Request, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, fragment, pageTitle, tableRows } from './frame';
import { applicationShown } from './gates';
import { createAccount, createCategory } from './ledger';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

interface Family {
  members: { userId: string; name: string }[];
}

let valmora: Valmora;
let browser: Browser;
let bia = '';

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const family = await valmora.api<Family>('add_family_member', { name: 'Bia' });
  bia = family.members.find((m) => m.name === 'Bia')!.userId;
  const accountId = await createAccount(valmora, 'Conta Itaú', { initialBalance: 100000 });
  const category = (name: string, kind: 'expense' | 'income', parentId: string | null = null) =>
    createCategory(valmora, name, kind, parentId);
  const food = await category('Alimentação', 'expense');
  const market = await category('Mercado', 'expense', food);
  const fun = await category('Lazer', 'expense');
  const transport = await category('Transporte', 'expense');
  const salary = await category('Salário', 'income');
  const entry = async (
    type: string,
    description: string,
    amount: number,
    date: string,
    categoryId: string,
    extra: Record<string, unknown> = {},
  ) =>
    valmora.api('create_transaction', {
      input: { type, description, amount, date, accountId, categoryId, status: 'confirmed', ...extra },
    });
  const tags = await valmora.api<{ id: string; name: string }[]>('create_tag', { name: 'feira' });
  const feira = tags.find((t) => t.name === 'feira')!.id;
  await entry('expense', 'Padaria', 30000, '2025-03-03', food);
  await entry('expense', 'Feira da semana', 70000, '2025-03-05', market, { responsibleUserId: bia, tags: [feira] });
  await entry('income', 'Salário de março', 500000, '2025-03-05', salary);
  await entry('expense', 'Cinema', 5000, '2025-02-10', fun);
  await entry('expense', 'Ônibus', 10030, '2025-02-11', transport);
  await entry('expense', 'Ônibus', 10000, '2025-01-11', transport);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The reports page on the fixed day, with window.print counted instead of opened. */
async function openReports(hash = '#/relatorios', setup?: (page: Page) => Promise<void>, options: BrowserContextOptions = {}) {
  const opened = await openPage(browser, options);
  const { page } = opened;
  await page.clock.setFixedTime(TODAY);
  await page.addInitScript(() => {
    (window as unknown as { printed: number }).printed = 0;
    window.print = () => {
      (window as unknown as { printed: number }).printed += 1;
    };
  });
  if (setup) await setup(page);
  await page.goto(valmora.url + hash);
  await applicationShown(page);
  await pageTitle(page, 'Relatórios');
  return opened;
}

async function choosePeriod(page: Page, label: string) {
  await page.getByLabel('Período').selectOption({ label });
}

async function comparisonDescription(page: Page): Promise<string> {
  const description = card(page, 'Comparado com o período anterior').locator('.vm-card-description');
  await description.waitFor();
  return (await description.textContent()) ?? '';
}

describe('reports page', () => {
  it('shows the expenses by category and the subcategories of the chosen one', async () => {
    const { page, requests } = await openReports();
    await page.getByText('01/03/2025 a 31/03/2025').waitFor();
    const expenses = card(page, 'Despesas por categoria');
    await expenses.getByRole('button', { name: 'Alimentação (2)' }).waitFor();
    expect(await tableRows(expenses.locator('table'))).toEqual([['Alimentação (2)', 'R$ 1.000,00', '100,00%']]);
    expect(await tableRows(expenses.locator('table'), 'tfoot')).toEqual([['Total', 'R$ 1.000,00', '']]);
    expect(await page.locator('.vm-stat').allTextContents()).toEqual([
      'ReceitasR$ 5.000,00',
      'DespesasR$ 1.000,00',
      'Resultado+R$ 4.000,00',
    ]);

    await expenses.getByRole('button', { name: 'Alimentação (2)' }).click();
    const panel = expenses.getByRole('region', { name: 'Subcategorias de Alimentação' });
    await panel.getByRole('heading', { name: 'Subcategorias de Alimentação' }).waitFor();
    expect(await tableRows(panel.locator('table'))).toEqual([
      ['Mercado (1)', 'R$ 700,00', '70,00%'],
      ['Direto em Alimentação (1)', 'R$ 300,00', '30,00%'],
    ]);
    expect(await panel.locator('em').textContent()).toBe('Direto em Alimentação');
    expect(await panel.locator('thead th').allTextContents()).toEqual(['Subcategoria', 'Valor', '% de Alimentação']);
    // Choosing it again closes the panel; Enter on the row's button opens it.
    await expenses.getByRole('button', { name: 'Alimentação (2)' }).click();
    await panel.waitFor({ state: 'detached' });
    await expenses.getByRole('button', { name: 'Alimentação (2)' }).press('Enter');
    await panel.waitFor();
    await panel.getByRole('button', { name: 'Fechar' }).click();
    await panel.waitFor({ state: 'detached' });

    // The charts are hidden from screen readers; the tags have their card.
    expect(await page.locator('.vm-donut').first().getAttribute('aria-hidden')).toBe('true');
    const tags = card(page, 'Por tag');
    expect(await tableRows(tags.locator('table'))).toEqual([['#feira', '1', 'R$ 0,00', 'R$ 700,00']]);
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });

  it('opens on the entries without category, and tells when a category has no subcategories', async () => {
    const { page } = await openReports('#/relatorios?categoria=__sem-categoria__');
    await page.getByText('Lançamentos sem categoria não têm subcategorias.').waitFor();

    await choosePeriod(page, 'Mês anterior');
    const expenses = card(page, 'Despesas por categoria');
    // Hovering a row highlights its slice and dims the others.
    await expenses.getByRole('button', { name: 'Lazer (1)' }).hover();
    const opacities = () => expenses.locator('.vm-donut-slice').evaluateAll((paths) => paths.map((p) => (p as SVGElement).style.opacity));
    expect(await opacities()).toEqual(['0.32', '1']);
    await expenses.getByRole('button', { name: 'Lazer (1)' }).click();
    await page.getByText('Tudo foi lançado direto em Lazer, sem subcategoria.').waitFor();
  });

  it('compares with the previous period', async () => {
    const { page } = await openReports();
    expect(await comparisonDescription(page)).toBe('Despesas de 01/02/2025 a 28/02/2025: R$ 150,30 → R$ 1.000,00 (565% a mais).');
    const comparison = card(page, 'Comparado com o período anterior').locator('table');
    expect(await tableRows(comparison)).toEqual([
      ['Alimentação', 'R$ 0,00', 'R$ 1.000,00', 'novo'],
      ['Transporte', 'R$ 100,30', 'R$ 0,00', '100% a menos'],
      ['Lazer', 'R$ 50,00', 'R$ 0,00', '100% a menos'],
    ]);
    expect(await comparison.locator('tbody tr').nth(1).locator('td').last().getAttribute('class')).toContain('vm-income');

    await choosePeriod(page, 'Mês anterior');
    await page.getByText('01/02/2025 a 28/02/2025').waitFor();
    expect(await comparisonDescription(page)).toBe('Despesas de 01/01/2025 a 31/01/2025: R$ 100,00 → R$ 150,30 (50% a mais).');
    expect(await tableRows(comparison)).toEqual([
      ['Lazer', 'R$ 0,00', 'R$ 50,00', 'novo'],
      ['Transporte', 'R$ 100,00', 'R$ 100,30', 'um pouco mais'],
    ]);

    await choosePeriod(page, 'Ano atual');
    await page.getByText('01/01/2025 a 31/12/2025').waitFor();
    expect(await comparisonDescription(page)).toBe('Despesas de 01/01/2024 a 31/12/2024: R$ 0,00 → R$ 1.250,30 (novo).');
  });

  it('checks a custom period and compares it with as many days before', async () => {
    const { page } = await openReports();
    await choosePeriod(page, 'Personalizado');
    const from = page.getByLabel('De', { exact: true });
    const to = page.getByLabel('Até', { exact: true });
    expect([await from.inputValue(), await to.inputValue()]).toEqual(['2025-03-01', '2025-03-31']);

    await from.fill('');
    await page.getByRole('button', { name: 'Aplicar' }).click();
    await page.getByRole('alert').getByText('Informe as duas datas do período.').waitFor();
    await page.getByText('01/03/2025 a 31/03/2025').waitFor();

    await from.fill('2025-03-19');
    await to.fill('2025-03-10');
    await page.getByRole('button', { name: 'Aplicar' }).click();
    await page.getByRole('alert').getByText('A data inicial é depois da final.').waitFor();
    await page.getByText('01/03/2025 a 31/03/2025').waitFor();

    await from.fill('2025-03-10');
    await to.fill('2025-03-19');
    await page.getByRole('button', { name: 'Aplicar' }).click();
    await page.getByText('10/03/2025 a 19/03/2025').waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await comparisonDescription(page)).toBe('Despesas de 28/02/2025 a 09/03/2025: R$ 1.000,00 → R$ 0,00 (100% a menos).');
  });

  it('shows the months with a legend that hides and shows a series', async () => {
    const { page } = await openReports();
    await page.getByRole('heading', { name: 'Mês a mês até março de 2025' }).waitFor();
    const group = page.getByRole('group', { name: 'Quantos meses mostrar' });
    expect(await group.getByRole('button', { name: '12 meses' }).getAttribute('aria-pressed')).toBe('true');
    await group.getByRole('button', { name: '6 meses' }).click();
    const flow = card(page, 'Receitas × despesas por mês');
    await flow.getByRole('rowheader', { name: 'Outubro de 2024' }).waitFor();
    const months = await tableRows(flow.locator('table'));
    expect(months.map((r) => r[0])).toEqual([
      'Outubro de 2024',
      'Novembro de 2024',
      'Dezembro de 2024',
      'Janeiro de 2025',
      'Fevereiro de 2025',
      'Março de 2025',
    ]);
    expect(months[5]).toEqual(['Março de 2025', 'R$ 5.000,00', 'R$ 1.000,00', '+R$ 4.000,00', '80,00%']);
    expect(await tableRows(flow.locator('table'), 'tfoot')).toEqual([
      ['Total', 'R$ 5.000,00', 'R$ 1.250,30', '+R$ 3.749,70', '74,99%'],
    ]);

    // The tooltip of the last month: its long label, the two bars and what was left. The cards
    // above load on their own; once they are in, the chart stays where it is measured.
    await card(page, 'Comparado com o período anterior').waitFor();
    await card(page, 'Por tag').waitFor();
    // Hovered through the locator: the chart is scrolled into view and must hold still first (the
    // click on "6 meses" scrolled the page, and cards loading above can still move it).
    const chart = flow.locator('.vm-chart svg');
    const box = (await chart.boundingBox())!;
    await chart.hover({ position: { x: box.width - 40, y: box.height / 2 } });
    const tooltip = flow.locator('.vm-chart-tooltip');
    await tooltip.getByText('Março de 2025').waitFor();
    expect(await tooltip.locator('.vm-chart-tooltip-line').allTextContents()).toEqual([
      'ReceitasR$ 5.000,00',
      'DespesasR$ 1.000,00',
      'SobrouR$ 4.000,00',
    ]);
    await page.mouse.move(0, 0);

    const incomeBars = flow.locator('path[data-series="income"]');
    expect(await incomeBars.count()).toBeGreaterThan(0);
    await flow.getByRole('button', { name: 'Esconder Receitas' }).click();
    await flow.getByRole('button', { name: 'Mostrar Receitas' }).waitFor();
    expect(await incomeBars.count()).toBe(0);
    await flow.getByRole('button', { name: 'Mostrar Receitas' }).click();
    await flow.getByRole('button', { name: 'Esconder Receitas' }).waitFor();
    expect(await incomeBars.count()).toBeGreaterThan(0);

    const balance = card(page, 'Evolução do saldo');
    expect((await tableRows(balance.locator('table')))[5]).toEqual(['31/03/2025', '1', 'R$ 4.749,70']);
  });

  it('sends the member to the period reports and never lets a slow answer for everybody replace hers', async () => {
    const sent: { command: string; args: Record<string, unknown> }[] = [];
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    let holding = false;
    const { page } = await openReports('#/relatorios', async (p) => {
      p.on('request', (request: Request) => {
        if (!request.url().endsWith('/ipc/api')) return;
        sent.push(JSON.parse(request.postData() ?? '{}'));
      });
      await p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        const everybody = body.command === 'report_expenses_by_category' && body.args.filter.responsibleUserId === null;
        if (holding && everybody) await held;
        await route.continue();
      });
    });
    const expenses = card(page, 'Despesas por categoria');
    await expenses.getByRole('button', { name: 'Alimentação (2)' }).waitFor();

    sent.length = 0;
    await page.getByLabel('Responsável').selectOption({ label: 'Bia' });
    await expenses.getByRole('button', { name: 'Alimentação (1)' }).waitFor();
    await card(page, 'Receitas × despesas por mês').waitFor();
    const byCommand = (name: string) => sent.filter((s) => s.command === name);
    for (const name of ['report_expenses_by_category', 'report_income_by_category', 'report_expense_split', 'report_top_expenses']) {
      expect(byCommand(name).some((s) => (s.args.filter as { responsibleUserId: string }).responsibleUserId === bia), name).toBe(true);
    }
    expect(byCommand('report_cash_flow').map((s) => s.args.responsibleUserId)).toEqual([bia]);
    expect(byCommand('report_by_tag')).toEqual([]);

    // "Todos" answers slowly; Bia is chosen again before it arrives.
    holding = true;
    await page.getByLabel('Responsável').selectOption({ label: 'Todos' });
    await page.getByRole('main').getByRole('status').first().waitFor();
    await page.getByLabel('Responsável').selectOption({ label: 'Bia' });
    await expenses.getByRole('button', { name: 'Alimentação (1)' }).waitFor();
    const late = page.waitForResponse((r) => r.url().endsWith('/ipc/api') && (r.request().postData() ?? '').includes('"responsibleUserId":null'));
    release();
    await late;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await expenses.getByRole('button', { name: 'Alimentação (1)' }).count()).toBe(1);
    expect(await expenses.getByRole('button', { name: 'Alimentação (2)' }).count()).toBe(0);
  });

  it('stacks the donut over its table on a phone and never scrolls the page sideways', async () => {
    const { page } = await openReports('#/relatorios', undefined, { viewport: { width: 390, height: 844 } });
    const expenses = card(page, 'Despesas por categoria');
    await expenses.getByRole('button', { name: 'Alimentação (2)' }).click();
    await card(page, 'Maiores gastos').waitFor();
    const donut = (await expenses.locator('.vm-donut').boundingBox())!;
    const table = (await expenses.locator('table').first().boundingBox())!;
    expect(table.y).toBeGreaterThanOrEqual(donut.y + donut.height);
    const sideways = await page.locator('.vm-main').evaluate((el) => el.scrollWidth - el.clientWidth);
    expect(sideways).toBe(0);
  });

  it('prints once and links to the year pages', async () => {
    const { page } = await openReports();
    const print = page.getByRole('button', { name: 'Exportar PDF' });
    expect(await print.getAttribute('title')).toBe('Abre a impressão do sistema: escolha Imprimir para arquivo');
    expect(await print.evaluate((el) => el.closest('[data-no-print]') !== null)).toBe(true);
    expect(await page.getByLabel('Período').evaluate((el) => el.closest('[data-no-print]') !== null)).toBe(true);
    await print.click();
    expect(await page.evaluate(() => (window as unknown as { printed: number }).printed)).toBe(1);

    const links: [string, string, string][] = [
      ['Imposto de Renda', '#/relatorios/imposto-de-renda', 'Imposto de Renda 2024'],
      ['Ano em tabela', '#/relatorios/ano-em-tabela', 'Ano em tabela 2025'],
      ['Retrospectiva do ano', '#/relatorios/retrospectiva', 'Retrospectiva 2025'],
    ];
    for (const [name, target, title] of links) {
      await page.getByRole('link', { name, exact: true }).click();
      await pageTitle(page, title);
      expect(await fragment(page)).toBe(target);
      await page.goBack();
      await pageTitle(page, 'Relatórios');
    }
  });
});

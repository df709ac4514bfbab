// The income-tax page on a fixed day (15 March 2025): the year just ended chosen at first, the
// accounts at the two year ends, an investment, the deductible payments by kind, the empty cards,
// a slowed answer for another year and a failed load that stays until a later one succeeds.
import type { Browser, BrowserContextOptions, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, pageTitle, tableRows } from './frame';
import { applicationShown } from './gates';
import { createAccount, createCategory } from './ledger';
import { Valmora, launchBrowser, openPage } from './harness';

interface Family {
  members: { userId: string; name: string }[];
}

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const family = await valmora.api<Family>('add_family_member', { name: 'Bia' });
  const bia = family.members.find((m) => m.name === 'Bia')!.userId;
  const account = (name: string, institution: string | null, initialBalance: number, initialBalanceDate: string) =>
    createAccount(valmora, name, { institution, initialBalance, initialBalanceDate });
  const itau = await account('Conta Itaú', 'Itaú', 100000, '2020-01-01');
  const old = await account('Antiga', null, 5000, '2020-01-01');
  await account('Nubank', null, 20000, '2024-06-01');
  await valmora.api('archive_account', { id: old });
  await valmora.api('create_investment', {
    input: {
      name: 'CDB',
      institution: 'Banco X',
      type: 'cdb',
      quantity: null,
      averagePrice: null,
      investedAmount: 500000,
      currentValue: 530000,
      applicationDate: '2023-05-02',
      responsibleUserId: null,
      indexer: null,
      indexerPercentBp: null,
      quoteSymbol: null,
    },
  });
  const category = async (name: string, kind: 'expense' | 'income', taxDeductible: string | null = null) => {
    const id = await createCategory(valmora, name, kind);
    if (taxDeductible) await valmora.api('set_category_options', { id, options: { budgetRollover: false, taxDeductible } });
    return id;
  };
  const health = await category('Médico', 'expense', 'health');
  const school = await category('Escola', 'expense', 'education');
  const salary = await category('Salário', 'income');
  const entry = (type: string, description: string, amount: number, date: string, categoryId: string, extra: Record<string, unknown> = {}) =>
    valmora.api('create_transaction', {
      input: { type, description, amount, date, accountId: itau, categoryId, status: 'confirmed', ...extra },
    });
  // The education payment comes first in the year; health is still listed first.
  await entry('expense', 'Mensalidade', 90000, '2024-02-05', school);
  await entry('expense', 'Consulta', 18000, '2024-05-10', health, { responsibleUserId: bia });
  await entry('income', 'Salário de maio', 300000, '2024-05-05', salary);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openTax(setup?: (page: Page) => Promise<void>, options: BrowserContextOptions = {}) {
  const { page } = await openPage(browser, options);
  await page.clock.setFixedTime(TODAY);
  if (setup) await setup(page);
  await page.goto(`${valmora.url}#/relatorios/imposto-de-renda`);
  await applicationShown(page);
  await pageTitle(page, 'Imposto de Renda 2024');
  return page;
}

describe('income-tax page', () => {
  it('lays out the year just ended', async () => {
    const page = await openTax();
    const year = page.getByLabel('Ano');
    expect(await year.locator('option').allTextContents()).toEqual(['2025', '2024', '2023', '2022', '2021', '2020', '2019', '2018']);
    expect(await year.inputValue()).toBe('2024');
    await page
      .getByText(
        'Um apoio para a declaração, não a declaração. Confira com os informes do banco e da corretora. As despesas dedutíveis vêm das categorias marcadas como saúde ou educação (em Configurações → Categorias).',
        { exact: true },
      )
      .waitFor();

    const accounts = card(page, 'Bens e direitos: contas');
    await accounts.locator('table').waitFor();
    expect(await accounts.locator('.vm-card-description').textContent()).toBe('Saldo em 31/12 de 2023 e de 2024.');
    expect(await accounts.locator('thead th').allTextContents()).toEqual(['Conta', '31/12/2023', '31/12/2024']);
    expect(await tableRows(accounts)).toEqual([
      ['Conta Itaú · Itaú', 'R$ 1.000,00', 'R$ 2.920,00'],
      ['Nubank', '—', 'R$ 200,00'],
      ['Antiga (arquivada)', 'R$ 50,00', 'R$ 50,00'],
    ]);

    const holdings = card(page, 'Bens e direitos: investimentos e bens');
    expect(await holdings.locator('thead th').allTextContents()).toEqual(['Item', 'Custo / valor declarado', 'Valor atual']);
    expect(await tableRows(holdings)).toEqual([['CDB · Investimento · Banco X', 'R$ 5.000,00', 'R$ 5.300,00']]);

    await card(page, 'Dívidas e ônus').getByText('Nenhuma dívida com saldo no fim do ano.', { exact: true }).waitFor();
    await card(page, 'Proventos de investimentos').getByText('Nenhum provento lançado no ano.', { exact: true }).waitFor();

    const deductible = card(page, 'Pagamentos dedutíveis');
    expect(await deductible.locator('.vm-card-description').textContent()).toBe('Despesas confirmadas em 2024, para conferir com os recibos.');
    expect(await deductible.locator('h4').allTextContents()).toEqual(['SaúdeR$ 180,00', 'EducaçãoR$ 900,00']);
    expect(await tableRows(deductible.getByRole('region', { name: 'Saúde' }))).toEqual([['10/05/2024', 'Consulta · Médico · Bia', 'R$ 180,00']]);
    expect(await tableRows(deductible.getByRole('region', { name: 'Educação' }))).toEqual([['05/02/2024', 'Mensalidade · Escola', 'R$ 900,00']]);

    const income = card(page, 'Rendimentos');
    expect(await tableRows(income)).toEqual([['Salário', 'R$ 3.000,00']]);
    expect(await tableRows(income, 'tfoot')).toEqual([['Total', 'R$ 3.000,00']]);

    // The link back, the year and printing are left out of the printed page.
    for (const control of [page.getByRole('main').getByRole('link', { name: 'Relatórios', exact: true }), year, page.getByRole('button', { name: 'Exportar PDF' })]) {
      expect(await control.evaluate((el) => el.closest('[data-no-print]') !== null)).toBe(true);
    }
  });

  it('shows the empty cards of a year without figures', async () => {
    const page = await openTax();
    await card(page, 'Bens e direitos: contas').locator('table').waitFor();
    await page.getByLabel('Ano').selectOption('2018');
    await pageTitle(page, 'Imposto de Renda 2018');
    await card(page, 'Bens e direitos: contas').getByText('Nenhuma conta existia no período.', { exact: true }).waitFor();
    await card(page, 'Pagamentos dedutíveis').getByText('Nenhuma despesa em categorias marcadas como saúde ou educação.', { exact: true }).waitFor();
    await card(page, 'Rendimentos').getByText('Nenhuma receita no ano.', { exact: true }).waitFor();
    // The investment applied in 2023 was not held yet.
    await card(page, 'Bens e direitos: investimentos e bens').getByText('Nenhum investimento ou bem ativo.', { exact: true }).waitFor();
  });

  it('ends on the last year chosen when an earlier answer is slow', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const page = await openTax(async (p) => {
      await p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.command === 'get_tax_report' && body.args.year === 2023) await held;
        await route.continue();
      });
    });
    const accounts = card(page, 'Bens e direitos: contas');
    await accounts.locator('table').waitFor();
    await page.getByLabel('Ano').selectOption('2023');
    await pageTitle(page, 'Imposto de Renda 2023');
    // A new year clears the figures while it loads.
    expect(await accounts.count()).toBe(0);
    await page.getByRole('main').getByRole('status').waitFor();
    await page.getByLabel('Ano').selectOption('2022');
    await accounts.locator('thead th', { hasText: '31/12/2022' }).waitFor();
    const late = page.waitForResponse((r) => r.url().endsWith('/ipc/api') && (r.request().postData() ?? '').includes('"year":2023'));
    release();
    await late;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await pageTitle(page, 'Imposto de Renda 2022');
    expect(await accounts.locator('thead th').allTextContents()).toEqual(['Conta', '31/12/2021', '31/12/2022']);
    expect(await tableRows(accounts)).toEqual([
      ['Conta Itaú · Itaú', 'R$ 1.000,00', 'R$ 1.000,00'],
      ['Antiga (arquivada)', 'R$ 50,00', 'R$ 50,00'],
    ]);
  });

  it('keeps an error until a later load succeeds', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const page = await openTax(async (p) => {
      await p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.command === 'get_tax_report' && body.args.year === 2021) {
          await route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify({ code: 'DB_ERROR', message: 'banco de dados indisponível' }) });
          return;
        }
        if (body.command === 'get_tax_report' && body.args.year === 2020) await held;
        await route.continue();
      });
    });
    await card(page, 'Bens e direitos: contas').locator('table').waitFor();
    await page.getByLabel('Ano').selectOption('2021');
    const alert = page.getByRole('alert');
    await alert.getByText('Banco de dados indisponível', { exact: true }).waitFor();
    expect(await page.locator('.vm-card').count()).toBe(0);
    // While the next year loads, the error stays instead of the loader.
    const asked = page.waitForRequest((r) => (r.postData() ?? '').includes('"year":2020'));
    await page.getByLabel('Ano').selectOption('2020');
    await asked;
    await pageTitle(page, 'Imposto de Renda 2020');
    expect(await alert.count()).toBe(1);
    expect(await page.getByRole('main').getByRole('status').count()).toBe(0);
    release();
    await card(page, 'Bens e direitos: contas').locator('table').waitFor();
    expect(await alert.count()).toBe(0);
  });

  it('stacks the cards on a phone and never scrolls the page sideways', async () => {
    const page = await openTax(undefined, { viewport: { width: 390, height: 844 } });
    await card(page, 'Rendimentos').locator('table').waitFor();
    const sideways = await page.locator('.vm-main').evaluate((el) => el.scrollWidth - el.clientWidth);
    expect(sideways).toBe(0);
  });
});

// The year review on a fixed day (15 March 2025): the changes against the year before, the savings
// hint, a year whose only month is the best and the worst, where the money went, the largest
// expenses, the goals, a slowed answer and the page on a phone.
import type { Browser, BrowserContextOptions, Locator, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, pageTitle } from './frame';
import { applicationShown } from './gates';
import { createAccount, createCategory } from './ledger';
import { Valmora, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const accountId = await createAccount(valmora, 'Conta Itaú', { initialBalanceDate: '2020-01-01' });
  const category = (name: string, kind: 'expense' | 'income') => createCategory(valmora, name, kind);
  const salary = await category('Salário', 'income');
  const food = await category('Mercado', 'expense');
  const fun = await category('Lazer', 'expense');
  const gifts = await category('Presentes', 'expense');
  const entry = (type: string, description: string, amount: number, date: string, categoryId: string) =>
    valmora.api('create_transaction', {
      input: { type, description, amount, date, accountId, categoryId, status: 'confirmed' },
    });
  // 2022: as much out as in. 2023: 1.000,00 in, 500,00 out.
  await entry('income', 'Salário', 40000, '2022-04-05', salary);
  await entry('expense', 'Feira', 40000, '2022-04-06', food);
  await entry('income', 'Salário', 100000, '2023-06-05', salary);
  await entry('expense', 'Feira', 50000, '2023-06-06', food);
  // 2024: everything in March.
  await entry('income', 'Salário', 112500, '2024-03-05', salary);
  await entry('expense', 'Feira grande', 30000, '2024-03-06', food);
  await entry('expense', 'Cinema', 2500, '2024-03-07', fun);
  await entry('expense', 'Presente', 1000, '2024-03-08', gifts);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openReview(setup?: (page: Page) => Promise<void>, options: BrowserContextOptions = {}) {
  const { page } = await openPage(browser, options);
  await page.clock.setFixedTime(TODAY);
  if (setup) await setup(page);
  await page.goto(`${valmora.url}#/relatorios/retrospectiva`);
  await applicationShown(page);
  await pageTitle(page, 'Retrospectiva 2025');
  return page;
}

async function goBack(page: Page, years: number) {
  for (let i = 0; i < years; i++) await page.getByRole('button', { name: 'Ano anterior' }).click();
}

function stat(page: Page, label: string): Locator {
  return page.locator('.vm-stat').filter({ has: page.locator('.vm-stat-label', { hasText: new RegExp(`^${label}$`) }) });
}

async function statText(page: Page, label: string): Promise<[string, string | null]> {
  const card = stat(page, label);
  await card.waitFor();
  const hint = card.locator('.vm-stat-hint');
  return [((await card.locator('.vm-stat-value').textContent()) ?? '').trim(), (await hint.count()) ? await hint.textContent() : null];
}

describe('year review', () => {
  it('tells a year whose only month is the best and the worst', async () => {
    const page = await openReview();
    await stat(page, 'Entrou').waitFor();
    await goBack(page, 1);
    await pageTitle(page, 'Retrospectiva 2024');
    await page.getByText('Melhor mês: Março de 2024 (+R$ 790,00) · 4 lançamentos no ano', { exact: true }).waitFor();
    expect(await statText(page, 'Entrou')).toEqual(['R$ 1.125,00', '+12,50% em relação a 2023']);
    expect(await statText(page, 'Saiu')).toEqual(['R$ 335,00', '-33,00% em relação a 2023']);
    expect(await statText(page, 'Sobrou')).toEqual(['+R$ 790,00', 'Guardou 70,22% do que entrou']);
    expect(await statText(page, 'Patrimônio no fim do ano')).toEqual(['—', null]);
    expect(await card(page, 'Mês a mês').locator('.vm-chart').evaluate((el) => el.getBoundingClientRect().height)).toBe(256);

    const where = card(page, 'Para onde foi o dinheiro');
    expect(await where.locator('li').allTextContents()).toEqual(['Mercado89,55%R$ 300,00', 'Lazer7,46%R$ 25,00', 'Presentes2,99%R$ 10,00']);
    await where.getByText('Top 5').waitFor();
    await where.getByText('R$ 335,00', { exact: true }).waitFor();

    const largest = card(page, 'Os maiores gastos');
    expect(await largest.locator('ol > li').allTextContents()).toEqual([
      '1Feira grande06/03/2024 · MercadoR$ 300,00',
      '2Cinema07/03/2024 · LazerR$ 25,00',
      '3Presente08/03/2024 · PresentesR$ 10,00',
    ]);

    expect(await statText(page, 'Proventos recebidos')).toEqual(['R$ 0,00', null]);
    expect(await statText(page, 'Assinaturas hoje')).toEqual(['R$ 0,00', 'por mês']);
    expect(await statText(page, 'Metas concluídas')).toEqual(['0', 'Nenhuma ainda']);
  });

  it('saves 0 % of what came in, without a hint when the year before had no income', async () => {
    const page = await openReview();
    await stat(page, 'Entrou').waitFor();
    await goBack(page, 3);
    await pageTitle(page, 'Retrospectiva 2022');
    await page.getByText('Melhor mês: Abril de 2022 (R$ 0,00) · 2 lançamentos no ano', { exact: true }).waitFor();
    expect(await statText(page, 'Entrou')).toEqual(['R$ 400,00', null]);
    expect(await statText(page, 'Sobrou')).toEqual(['R$ 0,00', 'Guardou 0,00% do que entrou']);
  });

  it('lists the completed goals', async () => {
    const goal = async (name: string, targetAmount: number, deposit: number) => {
      const list = await valmora.api<{ goals: { id: string; name: string }[] }>('create_goal', {
        input: { name, targetAmount, deadline: null, responsibleUserId: null, description: null, accountId: null, inflationAdjusted: false, reserveMonths: null },
      });
      const id = list.goals.find((g) => g.name === name)!.id;
      await valmora.api('deposit_goal', { id, input: { amount: deposit, date: '2025-03-10' } });
    };
    await goal('Viagem', 10000, 10000);
    await goal('Bicicleta', 20000, 20000);
    await goal('Carro', 900000, 1000);
    const page = await openReview();
    expect(await statText(page, 'Metas concluídas')).toEqual(['2', 'Bicicleta, Viagem']);
  });

  it('ends on the last year chosen when an earlier answer is slow', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const page = await openReview(async (p) => {
      await p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.command === 'year_review' && body.args.year === 2024) await held;
        await route.continue();
      });
    });
    await stat(page, 'Entrou').waitFor();
    await goBack(page, 1);
    await pageTitle(page, 'Retrospectiva 2024');
    await goBack(page, 1);
    await page.getByText('Melhor mês: Junho de 2023 (+R$ 500,00) · 2 lançamentos no ano', { exact: true }).waitFor();
    const late = page.waitForResponse((r) => r.url().endsWith('/ipc/api') && (r.request().postData() ?? '').includes('"year":2024'));
    release();
    await late;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await pageTitle(page, 'Retrospectiva 2023');
    expect(await statText(page, 'Entrou')).toEqual(['R$ 1.000,00', '+150,00% em relação a 2022']);
  });

  it('stacks the cards on a phone and never scrolls the page sideways', async () => {
    const page = await openReview(undefined, { viewport: { width: 390, height: 844 } });
    await stat(page, 'Entrou').waitFor();
    await goBack(page, 1);
    await card(page, 'Os maiores gastos').locator('ol').waitFor();
    const boxes = await page.locator('.vm-stat').evaluateAll((els) => els.slice(0, 2).map((el) => el.getBoundingClientRect().top));
    expect(boxes[1]).toBeGreaterThan(boxes[0]);
    const sideways = await page.locator('.vm-main').evaluate((el) => el.scrollWidth - el.clientWidth);
    expect(sideways).toBe(0);
    for (const name of ['Exportar PDF', 'Ano anterior', 'Próximo ano']) {
      expect(await page.getByRole('button', { name }).evaluate((el) => el.closest('[data-no-print]') !== null), name).toBe(true);
    }
  });
});

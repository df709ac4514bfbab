// The tools page: the compound-interest calculator with and without the CDI (its answer is routed,
// since the rates cache cannot be filled offline), and the 50/30/20 comparison on three fixed days:
// income only (March 2025), income and four expense categories (September 2025), and nothing
// (June 2024).
import type { Browser, Locator, Page, Request, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, pageTitle } from './frame';
import { applicationShown } from './gates';
import { createAccount, createCategory } from './ledger';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}

let valmora: Valmora;
let browser: Browser;
const ids: Record<string, string> = {};

const INCOME_ONLY = new Date('2025-03-10T12:00:00-03:00');
const WITH_EXPENSES = new Date('2025-09-10T12:00:00-03:00');
const NOTHING = new Date('2024-06-10T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const accountId = await createAccount(valmora, 'Conta Itaú');
  const categories: [string, 'income' | 'expense'][] = [
    ['Salário', 'income'],
    ['Academia', 'expense'],
    ['Gás', 'expense'],
    ['Conta de luz', 'expense'],
    ['Reserva de emergência', 'expense'],
  ];
  for (const [name, kind] of categories) {
    ids[name] = await createCategory(valmora, name, kind);
  }
  const entry = (type: string, description: string, amount: number, date: string, category: string) =>
    valmora.api('create_transaction', {
      input: { type, description, amount, date, accountId, categoryId: ids[category], status: 'confirmed' },
    });
  for (const date of ['2024-12-05', '2025-01-05', '2025-02-05']) await entry('income', 'Salário', 600000, date, 'Salário');
  // June to August 2025: income in June and August only, so July does not count in the averages.
  await entry('income', 'Salário', 500000, '2025-06-05', 'Salário');
  await entry('income', 'Salário', 500000, '2025-08-05', 'Salário');
  await entry('expense', 'Mensalidade', 20000, '2025-06-10', 'Academia');
  await entry('expense', 'Mensalidade', 20000, '2025-08-10', 'Academia');
  await entry('expense', 'Botijão', 12000, '2025-06-12', 'Gás');
  await entry('expense', 'Enel', 30000, '2025-08-12', 'Conta de luz');
  await entry('expense', 'Aporte', 100000, '2025-08-20', 'Reserva de emergência');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/**
 * The tools page on a fixed day, the CDI answered with `cdi` (a number, null, or the program's
 * own answer when undefined), and every domain command it sends recorded.
 */
async function openTools(now: Date, cdi?: number | null, setup?: (page: Page) => Promise<unknown>, viewport = { width: 1280, height: 800 }) {
  const opened = await openPage(browser, { viewport });
  const { page } = opened;
  const sent: Sent[] = [];
  await page.clock.setFixedTime(now);
  page.on('request', (request: Request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(JSON.parse(request.postData() ?? '{}'));
  });
  if (cdi !== undefined) {
    await page.route('**/ipc/api', async (route: Route) => {
      const body = JSON.parse(route.request().postData() ?? '{}');
      if (body.command === 'current_cdi_annual') {
        await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(cdi) });
      } else {
        await route.fallback();
      }
    });
  }
  if (setup) await setup(page);
  await page.goto(`${valmora.url}#/ferramentas`);
  await applicationShown(page);
  await pageTitle(page, 'Ferramentas');
  return { ...opened, sent };
}

async function tiles(scope: Locator): Promise<string[]> {
  return scope.locator('.vm-tools-tile').allTextContents();
}

function calculator(page: Page): Locator {
  return card(page, 'Juros compostos');
}

function split(page: Page): Locator {
  return card(page, 'Pra onde vai meu dinheiro');
}

describe('compound interest', () => {
  it('falls back to a yearly rate without a CDI and grows the defaults', async () => {
    const { page, requests } = await openTools(INCOME_ONLY, null);
    const calc = calculator(page);
    await calc.getByText('Ligue as taxas do Banco Central em Configurações para usar o CDI real.').waitFor();
    const mode = calc.getByLabel('Rendimento');
    expect(await mode.evaluate((s: HTMLSelectElement) => s.selectedOptions[0].textContent)).toBe('% ao ano');
    expect(await mode.locator('option', { hasText: '% do CDI' }).isDisabled()).toBe(true);
    expect(await calc.getByLabel('Taxa ao ano').inputValue()).toBe('10');
    expect((await tiles(calc)).slice(0, 3)).toEqual(['Total em 10 anosR$ 62.552,90', 'Você aplicouR$ 37.000,00', 'JurosR$ 25.552,90']);
    expect(await calc.locator('.vm-tools-tile .vm-income').textContent()).toBe('R$ 25.552,90');
    expect(await calc.locator('.vm-tools-milestones .vm-tools-tile-label').allTextContents()).toEqual([
      'Em 5 anos',
      'Em 10 anos',
      'Em 20 anos',
      'Em 30 anos',
    ]);
    expect(await calc.locator('.vm-tools-milestones .vm-tools-tile').nth(1).textContent()).toBe('Em 10 anosR$ 62.552,90juros R$ 25,6 mil');
    expect(await calc.locator('.vm-chart-chip').allTextContents()).toEqual(['Total com juros', 'Aplicado']);
    expect(await calc.locator('.vm-chart text').evaluateAll((ts) => ts.map((t) => t.textContent).filter((t) => t?.endsWith('a')))).toContain(
      '10a',
    );

    // The last yearly point's tooltip.
    const svg = calc.locator('.vm-chart svg');
    const box = (await svg.boundingBox())!;
    await svg.hover({ position: { x: box.width - 20, y: 100 } });
    const tooltip = calc.locator('.vm-chart-tooltip');
    expect(await tooltip.locator('.vm-chart-tooltip-title').textContent()).toBe('Depois de 10 anos');
    expect(await tooltip.locator('.vm-chart-tooltip-footer').textContent()).toBe('JurosR$ 25.552,90');

    await calc.getByLabel('Prazo').selectOption({ label: '1 ano' });
    expect((await tiles(calc))[0]).toMatch(/^Total em 1 anoR\$ /);
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });

  it('reads the rate as typed, on every keystroke', async () => {
    const { page } = await openTools(INCOME_ONLY, null);
    const calc = calculator(page);
    const rate = calc.getByLabel('Taxa ao ano');
    await calc.getByText('Total em 10 anos').waitFor();

    await rate.fill('abc');
    expect(await calc.getByRole('alert').textContent()).toBe('Informe a taxa com números, por exemplo 110 ou 10,5.');
    expect(await calc.locator('.vm-tools-tile').count()).toBe(0);
    expect(await calc.locator('.vm-chart').count()).toBe(0);

    await rate.fill('');
    expect((await tiles(calc)).slice(0, 3)).toEqual(['Total em 10 anosR$ 37.000,00', 'Você aplicouR$ 37.000,00', 'JurosR$ 0,00']);

    // 10,5 % a year, set against the same growth at 10.5 typed with a point.
    await rate.fill('10,5');
    const comma = await tiles(calc);
    await rate.fill('10.5');
    expect(await tiles(calc)).toEqual(comma);
    expect(comma[0]).not.toBe('Total em 10 anosR$ 62.552,90');

    await calc.getByLabel('Valor inicial (R$)').fill('0');
    await calc.getByLabel('Aporte por mês (R$)').fill('1.000');
    await rate.fill('0');
    expect((await tiles(calc))[0]).toBe('Total em 10 anosR$ 120.000,00');
  });

  it('uses a share of the real CDI', async () => {
    const { page, sent } = await openTools(INCOME_ONLY, 1065);
    const calc = calculator(page);
    await calc.getByText('CDI atual: 10,65% a.a. · usando 10,65% a.a.').waitFor();
    expect(await calc.getByLabel('Rendimento').inputValue()).toBe('cdi');
    const percent = calc.getByLabel('Percentual do CDI');
    await percent.fill('110');
    await calc.getByText('CDI atual: 10,65% a.a. · usando 11,78% a.a.').waitFor();
    await percent.fill('abc');
    await calc.getByText('CDI atual: 10,65% a.a.', { exact: true }).waitFor();
    expect(await calc.getByRole('alert').textContent()).toBe('Informe a taxa com números, por exemplo 110 ou 10,5.');

    // The yearly mode keeps its own text.
    await calc.getByLabel('Rendimento').selectOption({ label: '% ao ano' });
    expect(await calc.getByLabel('Taxa ao ano').inputValue()).toBe('10');
    await calc.getByText('CDI atual: 10,65% a.a. · usando 10,00% a.a.').waitFor();
    expect(sent.filter((s) => s.command === 'current_cdi_annual')).toHaveLength(1);
  });

  it('tells that the CDI is being fetched', async () => {
    let answer: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      answer = resolve;
    });
    const { page } = await openTools(INCOME_ONLY, undefined, (p) =>
      p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.command !== 'current_cdi_annual') return route.fallback();
        await held;
        await route.fulfill({ status: 200, contentType: 'application/json', body: '1065' });
      }),
    );
    await calculator(page).getByText('Buscando o CDI…').waitFor();
    answer();
    await calculator(page).getByText('CDI atual: 10,65% a.a. · usando 10,65% a.a.').waitFor();
  });
});

describe('50/30/20', () => {
  it('asks for the three closed months and counts an income without expenses as saving', async () => {
    const { page, sent } = await openTools(INCOME_ONLY, null);
    const box = split(page);
    await box.getByText('Renda média:').waitFor();
    expect(await box.locator('p', { hasText: 'Renda média:' }).textContent()).toBe('Renda média: R$ 6.000,00 por mês.');
    expect(sent.filter((s) => s.command === 'report_cash_flow').map((s) => s.args)).toEqual([
      { year: 2025, month: 2, months: 3, responsibleUserId: null },
    ]);
    expect(sent.filter((s) => s.command === 'report_expenses_by_category').map((s) => s.args)).toEqual([
      { filter: { from: '2024-12-01', to: '2025-02-28', responsibleUserId: null } },
    ]);
    expect(await tiles(box)).toEqual([
      'Necessidades · ideal 50,00%R$ 0,000,00% da renda · dentro do ideal (R$ 3.000,00)',
      'Desejos · ideal 30,00%R$ 0,000,00% da renda · dentro do ideal (R$ 1.800,00)',
      'Poupança e investimentos · ideal 20,00%R$ 6.000,00100,00% da renda · dentro do ideal (R$ 1.200,00)',
    ]);
    const you = box.locator('[data-bar="Você"] .vm-split-segment');
    expect(await you.evaluateAll((s) => s.map((e) => [e.getAttribute('title'), e.textContent]))).toEqual([
      ['Necessidades: 0,00%', ''],
      ['Desejos: 0,00%', ''],
      ['Poupança e investimentos: 100,00%', '100,00%'],
    ]);
    const ideal = box.locator('[data-bar="Ideal"] .vm-split-segment');
    expect(await ideal.allTextContents()).toEqual(['50,00%', '30,00%', '20,00%']);
    expect(await box.locator('table').count()).toBe(0);
  });

  it('places the categories, saves a change and keeps it when saving is refused', async () => {
    let refuse = false;
    const { page, sent } = await openTools(WITH_EXPENSES, null, (p) =>
      p.route('**/ipc/api', async (route: Route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (refuse && body.command === 'set_money_split') {
          await route.fulfill({
            status: 400,
            contentType: 'application/json',
            body: JSON.stringify({ code: 'INVALID_INPUT', message: 'marcação das categorias inválida' }),
          });
        } else {
          await route.fallback();
        }
      }),
    );
    const box = split(page);
    await box.getByLabel('Grupo de Academia').waitFor();
    // June and August moved, July did not: everything is divided by two.
    expect(await box.locator('p', { hasText: 'Renda média:' }).textContent()).toBe('Renda média: R$ 5.000,00 por mês.');
    const groupOf = (name: string) => box.getByLabel(`Grupo de ${name}`).evaluate((s: HTMLSelectElement) => s.selectedOptions[0].textContent);
    expect(await groupOf('Academia')).toBe('Desejos');
    expect(await groupOf('Gás')).toBe('Necessidades');
    expect(await groupOf('Conta de luz')).toBe('Necessidades');
    expect(await groupOf('Reserva de emergência')).toBe('Poupança e investimentos');
    expect(
      await box.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [tr.querySelector('th')!.textContent, tr.querySelector('td')!.textContent])),
    ).toEqual([
      ['Reserva de emergência', 'R$ 500,00'],
      ['Academia', 'R$ 200,00'],
      ['Conta de luz', 'R$ 150,00'],
      ['Gás', 'R$ 60,00'],
    ]);
    // Needs 210, wants 200, savings 500 plus the 4.090 left of the income.
    expect(await tiles(box)).toEqual([
      'Necessidades · ideal 50,00%R$ 210,004,20% da renda · dentro do ideal (R$ 2.500,00)',
      'Desejos · ideal 30,00%R$ 200,004,00% da renda · dentro do ideal (R$ 1.500,00)',
      'Poupança e investimentos · ideal 20,00%R$ 4.590,0091,80% da renda · dentro do ideal (R$ 1.000,00)',
    ]);

    const saved = page.waitForRequest((r) => r.url().endsWith('/ipc/api') && r.postDataJSON().command === 'set_money_split');
    await box.getByLabel('Grupo de Academia').selectOption({ label: 'Necessidades' });
    expect((await saved).postDataJSON().args).toEqual({ groups: { [ids['Academia']]: 'needs' } });
    expect((await tiles(box))[0]).toBe('Necessidades · ideal 50,00%R$ 410,008,20% da renda · dentro do ideal (R$ 2.500,00)');
    await expect.poll(() => valmora.api('get_money_split')).toEqual({ [ids['Academia']]: 'needs' });

    refuse = true;
    await box.getByLabel('Grupo de Gás').selectOption({ label: 'Desejos' });
    expect(await box.getByRole('alert').textContent()).toBe('Marcação das categorias inválida');
    expect(await groupOf('Gás')).toBe('Desejos');
    expect(sent.filter((s) => s.command === 'set_money_split').map((s) => s.args)).toEqual([
      { groups: { [ids['Academia']]: 'needs' } },
      { groups: { [ids['Academia']]: 'needs', [ids['Gás']]: 'wants' } },
    ]);

    // The saved group is used on the next visit.
    const again = await openTools(WITH_EXPENSES, null);
    await split(again.page).getByLabel('Grupo de Academia').waitFor();
    expect(await split(again.page).getByLabel('Grupo de Academia').inputValue()).toBe('needs');
    expect(await split(again.page).getByLabel('Grupo de Gás').inputValue()).toBe('needs');
    await valmora.api('set_money_split', { groups: {} });
  });

  it('asks for an income when the three months have none', async () => {
    const { page } = await openTools(NOTHING, null);
    await split(page)
      .getByText('Sem receitas confirmadas nos últimos 3 meses: lance a renda para comparar com a regra 50/30/20.')
      .waitFor();
  });
});

describe('on a phone', () => {
  it('stacks fields, tiles and table without sideways scrolling', async () => {
    const { page } = await openTools(WITH_EXPENSES, 1065, undefined, { width: 390, height: 844 });
    await split(page).getByLabel('Grupo de Academia').waitFor();
    await calculator(page).getByText('Total em 10 anos').waitFor();
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
    const lefts = async (selector: string) =>
      page.locator(selector).evaluateAll((els) => [...new Set(els.map((e) => Math.round(e.getBoundingClientRect().left)))]);
    expect(await lefts('.vm-tools-fields .vm-field')).toHaveLength(1);
    expect(await lefts('.vm-card:last-child .vm-tools-tiles .vm-tools-tile')).toHaveLength(1);
  });
});

// The net worth page in personal use on a fixed day (15 March 2025): the first month alone, the
// asset form and value checks, which asset changes ask for the net worth again, the history
// with an earlier stored month and a negative one, and the page on a phone.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Casa do Rui', ownerName: 'Rui Costa', usageMode: 'personal' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The net worth page on the fixed day, counting the net worth requests it sends. */
async function openNetWorth(options: BrowserContextOptions = {}, prepare?: (page: Page) => Promise<unknown>) {
  const { page } = await openPage(browser, options);
  await prepare?.(page);
  const sent: { command: string; args: Record<string, unknown> }[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON());
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/patrimonio`);
  await applicationShown(page);
  await pageTitle(page, 'Patrimônio');
  await card(page, 'Bens').getByText('Total dos bens ativos:').waitFor();
  const asked = () => sent.filter((s) => s.command === 'get_patrimony');
  return { page, asked };
}

function row(page: Page, name: string): Locator {
  return page.locator('.vm-asset-row').filter({ has: page.getByText(name, { exact: true }) });
}

describe('net worth page', () => {
  it('speaks to one person and starts the history with the first month', async () => {
    const { page, asked } = await openNetWorth();
    await card(page, 'O que você tem').waitFor();
    await card(page, 'O que você deve').waitFor();
    await page.getByText('O que você tem menos o que deve.').waitFor();
    await page
      .getByText('O histórico começa agora: a cada mês em que você abrir o app, o patrimônio daquele mês fica guardado aqui.')
      .waitFor();
    expect(asked()[0].args).toEqual({ today: '2025-03-15' });
    const text = await page.locator('main').innerText();
    expect(text).not.toContain('IPCA');
    expect(text).not.toContain('Em R$ de hoje');
    expect(await page.getByRole('table').count()).toBe(0);
    await page.getByText('Nenhum bem cadastrado.').waitFor();
  });

  it('checks asset values and asks the net worth again only when the total changes', async () => {
    const { page, asked } = await openNetWorth();
    const has = card(page, 'O que você tem');
    await page.getByRole('button', { name: 'Novo bem' }).click();
    expect(await page.getByRole('button', { name: 'Novo bem' }).count()).toBe(0);
    expect(await page.getByLabel('Nome').evaluate((el) => el === document.activeElement)).toBe(true);
    await page.getByLabel('Nome').fill('Carro');
    await page.getByLabel('Valor atual (R$)').fill('abc');
    await page.getByLabel('Valor atual (R$)').press('Enter');
    await page.getByRole('alert').getByText('Informe o valor atual em reais, por exemplo 45.000,00.').waitFor();
    const before = asked().length;
    await page.getByLabel('Valor atual (R$)').fill('45.000,00');
    await page.getByRole('button', { name: 'Cadastrar bem' }).click();
    const carro = row(page, 'Carro');
    await carro.waitFor();
    await has.getByText('R$ 45.000,00').first().waitFor();
    expect(asked().length).toBe(before + 1);

    await carro.getByRole('button', { name: 'Atualizar valor' }).click();
    const value = carro.getByLabel('Novo valor de Carro');
    expect(await value.inputValue()).toBe('45.000,00');
    expect(await value.evaluate((el) => el === document.activeElement)).toBe(true);
    await value.fill('abc');
    await value.press('Enter');
    await carro.getByRole('alert').getByText('Informe o novo valor em reais, por exemplo 42.500,00.').waitFor();
    await value.fill('42.500,00');
    await carro.getByRole('button', { name: 'Salvar' }).click();
    await carro.locator('.vm-asset-value').getByText('R$ 42.500,00').waitFor();
    await has.getByText('R$ 42.500,00').first().waitFor();
    expect(asked().length).toBe(before + 2);

    // A rename leaves the total as it was: no new request. The archive after it asks once.
    await carro.getByRole('button', { name: 'Editar Carro' }).click();
    const editing = page.locator('.vm-asset-row');
    expect(await editing.getByLabel('Valor atual (R$)').inputValue()).toBe('42.500,00');
    await editing.getByLabel('Nome').fill('Carro da casa');
    await editing.getByRole('button', { name: 'Salvar' }).click();
    const renamed = row(page, 'Carro da casa');
    await renamed.getByRole('button', { name: 'Arquivar' }).click();
    await page.getByRole('heading', { name: 'Arquivados (não entram no total)' }).waitFor();
    await page.getByText('Nenhum bem cadastrado.').waitFor();
    await has.locator('.vm-networth-part-total').getByText('R$ 0,00').waitFor();
    expect(asked().length).toBe(before + 3);
    expect(await renamed.getByRole('button', { name: 'Atualizar valor' }).count()).toBe(0);

    // A refusal of the command shows under the form, first letter upper-cased.
    await renamed.getByRole('button', { name: 'Editar Carro da casa' }).click();
    await page.locator('.vm-asset-row').getByLabel('Nome').fill('   ');
    await page.locator('.vm-asset-row').getByRole('button', { name: 'Salvar' }).click();
    await page.getByRole('alert').getByText('Informe o nome do bem').waitFor();
    await page.locator('.vm-asset-row').getByRole('button', { name: 'Cancelar' }).click();

    await renamed.getByRole('button', { name: 'Excluir' }).click();
    await renamed.getByText('Excluir Carro da casa?').waitFor();
    await renamed.getByRole('button', { name: 'Excluir' }).click();
    await page.getByRole('heading', { name: 'Arquivados (não entram no total)' }).waitFor({ state: 'detached' });
  });

  it('shows the history newest first with the change and a negative month', async () => {
    await valmora.api('create_asset', {
      input: { name: 'Apartamento', type: 'real_estate', currentValue: 30000000, responsibleUserId: null },
    });
    // February's snapshot holds the figures of now: the apartment alone.
    await valmora.api('get_patrimony', { today: '2025-02-10' });
    await valmora.api('create_liability', {
      input: {
        name: 'Financiamento',
        type: 'financing',
        originalAmount: 60000000,
        currentBalance: 45000000,
        totalInstallments: null,
        paidInstallments: 0,
        interestRateMonthly: null,
        dueDay: null,
        responsibleUserId: null,
        amortization: 'none',
        firstDueDate: null,
      },
      today: '2025-03-15',
    });
    const { page } = await openNetWorth();
    const net = card(page, 'Patrimônio líquido');
    await net.getByText('−R$ 150.000,00').waitFor();
    await net.getByText('−R$ 450.000,00').waitFor();
    await net.getByText('em relação ao mês anterior').waitFor();
    expect(await page.getByText('O histórico começa agora', { exact: false }).count()).toBe(0);

    const table = card(page, 'Evolução').getByRole('table');
    const rows = await table.locator('tbody tr').evaluateAll((trs) =>
      trs.map((tr) => [...tr.querySelectorAll('th, td')].map((c) => (c.textContent ?? '').trim())),
    );
    expect(rows).toEqual([
      ['mar/25', '', 'R$ 300.000,00', 'R$ 450.000,00', '−R$ 150.000,00'],
      ['fev/25', '', 'R$ 300.000,00', 'R$ 0,00', 'R$ 300.000,00'],
    ]);
    expect(await table.locator('thead th').allTextContents()).toEqual(['Mês', '', 'Ativos', 'Passivos', 'Líquido']);
    const bars = await table.locator('.vm-networth-bar > span').evaluateAll((spans) =>
      spans.map((s) => [s.className, (s as HTMLElement).style.width, s.closest('[aria-hidden="true"]') !== null]),
    );
    expect(bars).toEqual([
      ['vm-networth-bar-negative', '50%', true],
      ['vm-networth-bar-positive', '100%', true],
    ]);
    await card(page, 'Evolução').locator('svg').waitFor();
    expect(await page.locator('main').innerText()).not.toContain('Em R$ de hoje');
  });

  it('says since when the change runs when the month before was not stored', async () => {
    // The answer as it comes with snapshots of 15 January and of now only.
    const { page } = await openNetWorth({}, (p) =>
      p.route('**/ipc/api', async (route) => {
        if (route.request().postDataJSON().command !== 'get_patrimony') return route.continue();
        const response = await route.fetch();
        const answer = await response.json();
        answer.history = answer.history.filter((m: { month: string }) => m.month !== '2025-02');
        answer.history.unshift({ ...answer.history[0], month: '2025-01' });
        answer.changeSince = '2025-01-15';
        await route.fulfill({ response, json: answer });
      }),
    );
    const net = card(page, 'Patrimônio líquido');
    await net.getByText('desde 15/01/2025').waitFor();
    expect(await net.getByText('em relação ao mês anterior').count()).toBe(0);
  });

  it('fits a phone screen with open forms', async () => {
    const { page } = await openNetWorth({ viewport: { width: 390, height: 844 } });
    await page.getByRole('button', { name: 'Novo bem' }).click();
    await row(page, 'Apartamento').getByRole('button', { name: 'Atualizar valor' }).click();
    const overflow = await page.evaluate(() => {
      const main = document.querySelector('main')!;
      return { main: main.scrollWidth - main.clientWidth, doc: document.documentElement.scrollWidth - window.innerWidth };
    });
    expect(overflow).toEqual({ main: 0, doc: 0 });
  });
});

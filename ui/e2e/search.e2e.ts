// The global search: the screens by name and keyword, and the entries of the ledger.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { addDays, formatDate, monthLabel, monthOf, today } from '../src/lib/dates';
import { fragment, openApp, pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';

let valmora: Valmora;
let browser: Browser;
const spentOn = addDays(today(), -3);
// In an earlier month than today's, so that opening it moves the ledger.
const supperOn = addDays(today(), -45);

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Ana', ownerName: 'Ana', usageMode: 'personal' });
  const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
    input: { name: 'Banco', type: 'checking', initialBalance: 0, initialBalanceDate: addDays(today(), -60) },
  });
  const accountId = accounts.accounts[0].id;
  const category = async (name: string, kind: string) => {
    const list = await valmora.api<{ id: string; name: string }[]>('create_category', { input: { name, kind } });
    return list.find((c) => c.name === name)!.id;
  };
  const categoryId = { expense: await category('Casa', 'expense'), income: await category('Trabalho', 'income') };
  const entry = (description: string, type: 'expense' | 'income', amount: number) =>
    valmora.api('create_transaction', {
      input: { type, description, amount, date: spentOn, accountId, categoryId: categoryId[type], status: 'confirmed' },
    });
  await entry('Mercado da esquina', 'expense', 12345);
  await entry('Salário da empresa', 'income', 500000);
  await valmora.api('create_transaction', {
    input: { type: 'expense', description: 'Ceia de Natal', amount: 43210, date: supperOn, accountId, categoryId: categoryId.expense, status: 'confirmed' },
  });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The filters of the entry searches that the page sent. */
function entrySearches(page: Page): unknown[] {
  const sent: unknown[] = [];
  page.on('request', (request) => {
    const body = request.postDataJSON?.() as { command?: string; args?: { filter?: { search?: string } } } | null;
    // The due-date reminder reads the entries too, without a search text.
    if (request.url().endsWith('/ipc/api') && body?.command === 'list_transactions' && body.args?.filter?.search !== undefined)
      sent.push(body.args);
  });
  return sent;
}

function searchBox(page: Page) {
  return page.getByRole('combobox', { name: 'Buscar lançamentos e telas' });
}

async function shownScreens(page: Page): Promise<string[]> {
  return page.getByRole('listbox').locator('.vm-search-option:has(.vm-search-kind) .vm-search-label').allTextContents();
}

describe('global search', () => {
  it('needs two characters, lists the first four screens and asks for entries after a pause', async () => {
    const { page } = await openApp(browser, valmora, '#/contas');
    const sent = entrySearches(page);
    const box = searchBox(page);
    expect(await box.getAttribute('placeholder')).toBe('Buscar lançamentos, telas…');

    await box.pressSequentially('c');
    await page.waitForTimeout(600);
    expect(await page.getByRole('listbox').count()).toBe(0);
    expect(sent).toEqual([]);

    await box.pressSequentially('a');
    await page.getByRole('listbox').waitFor();
    expect(await shownScreens(page)).toEqual(['Contas', 'Cartões', 'Relatórios', 'Categorias']);
    await page.getByRole('status').filter({ hasText: 'Procurando lançamentos…' }).waitFor({ state: 'detached' });
    await expect.poll(() => sent.length).toBe(1);
    expect(sent[0]).toEqual({ filter: { from: addDays(today(), -1825), to: addDays(today(), 365), search: 'ca' } });

    await box.press('Escape');
    expect(await box.inputValue()).toBe('');
    expect(await page.getByRole('listbox').count()).toBe(0);
  });

  it('ignores accents and opens the highlighted screen with Enter', async () => {
    const { page } = await openApp(browser, valmora, '#/');
    const box = searchBox(page);
    await box.fill('previsão');
    await page.getByRole('listbox').waitFor();
    expect(await shownScreens(page)).toEqual(['Lançamentos recorrentes']);
    await box.press('Enter');
    await pageTitle(page, 'Lançamentos recorrentes');
    expect(await fragment(page)).toBe('#/lancamentos/recorrentes');
    expect(await box.inputValue()).toBe('');
    expect(await box.evaluate((el) => el === document.activeElement)).toBe(false);
  });

  it('moves the highlight with the arrows and opens a screen with the pointer', async () => {
    const { page } = await openApp(browser, valmora, '#/');
    const box = searchBox(page);
    await box.fill('con');
    await page.getByRole('listbox').waitFor();
    const selected = () => page.locator('[role="option"][aria-selected="true"] .vm-search-label').textContent();
    // "Importar e exportar" through its keyword conciliacao
    expect(await shownScreens(page)).toEqual(['Contas', 'Configurações', 'Importar e exportar']);
    expect(await selected()).toBe('Contas');
    await box.press('ArrowDown');
    expect(await selected()).toBe('Configurações');
    await box.press('ArrowUp');
    expect(await selected()).toBe('Contas');
    await page.getByRole('option', { name: /Configurações/ }).click();
    await pageTitle(page, 'Configurações');
  });

  it('lists the entries found, signed by type, and opens the ledger on one', async () => {
    const { page } = await openApp(browser, valmora, '#/');
    const box = searchBox(page);
    await box.fill('da');
    const options = page.getByRole('option');
    await options.filter({ hasText: 'Mercado da esquina' }).waitFor();
    const market = options.filter({ hasText: 'Mercado da esquina' });
    expect(await market.locator('.vm-search-date').textContent()).toBe(formatDate(spentOn));
    expect(await market.locator('.vm-money').textContent()).toBe('−R$ 123,45');
    const salary = options.filter({ hasText: 'Salário da empresa' });
    expect(await salary.locator('.vm-money').textContent()).toBe('R$ 5.000,00');

    await market.click();
    await pageTitle(page, 'Lançamentos');
    expect(await fragment(page)).toBe('#/lancamentos');
    expect(await box.inputValue()).toBe('');
  });

  it('says when nothing matched', async () => {
    const { page } = await openApp(browser, valmora, '#/');
    const box = searchBox(page);
    await box.fill('xyzw');
    await page.getByText('Nada encontrado para “xyzw”.').waitFor();
    // Leaving the box closes the results.
    await page.getByRole('main').click({ position: { x: 20, y: 400 } });
    await page.getByText('Nada encontrado para “xyzw”.').waitFor({ state: 'detached' });
  });

  it('opens a found entry in its month from every page, the ledger itself included', async () => {
    for (const start of ['#/lancamentos', '#/contas']) {
      const { page } = await openApp(browser, valmora, start);
      if (start === '#/lancamentos') await page.locator('.vm-entries-day').first().waitFor();
      await page.keyboard.press('Control+k');
      const box = searchBox(page);
      await box.pressSequentially('ceia');
      await page.getByRole('option').filter({ hasText: 'Ceia de Natal' }).waitFor();
      await box.press('Enter');
      await pageTitle(page, 'Lançamentos');
      const list = page.getByRole('list', { name: `Lançamentos de ${formatDate(supperOn)}` });
      await list.getByText('Ceia de Natal').waitFor({ timeout: 6000 });
      expect(await page.locator('.vm-entries-period').textContent()).toBe(monthLabel(monthOf(supperOn)));
      expect(await page.locator('.vm-entries-stats').count()).toBe(1);
      await page.context().close();
    }
  });
});

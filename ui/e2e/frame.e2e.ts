// The frame around every page: the menu, the routes, the not-found page, the keyboard shortcuts
// and the pages loaded from files of their own.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dashboardShown, fragment, mainMenu, openApp, pageTitle } from './frame';
import { Valmora, foreignRequests, launchBrowser } from './harness';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Ana', ownerName: 'Ana', usageMode: 'personal' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('menu', () => {
  it('shows 14 entries in 5 groups and marks the current one', async () => {
    const { page, requests } = await openApp(browser, valmora, '#/contas');
    const menu = mainMenu(page);
    expect(await menu.getByRole('link').count()).toBe(14);
    expect(await menu.getByRole('list').count()).toBe(5);
    expect(await menu.getByRole('list').evaluateAll((lists) => lists.map((l) => l.children.length))).toEqual([
      3, 2, 3, 3, 3,
    ]);
    await pageTitle(page, 'Contas');
    const current = () => menu.locator('[aria-current="page"]').allTextContents();
    expect(await current()).toEqual(['Contas']);

    await page.goto(`${valmora.origin}/#/lancamentos/recorrentes`);
    await pageTitle(page, 'Lançamentos recorrentes');
    expect(await current()).toEqual(['Lançamentos']);

    await menu.getByRole('link', { name: 'Dashboard' }).click();
    await dashboardShown(page);
    expect(await fragment(page)).toBe('#/');
    expect(await current()).toEqual(['Dashboard']);
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });

  it('keeps the collapsed state across a reload', async () => {
    const { page } = await openApp(browser, valmora, '#/metas');
    const menu = mainMenu(page);
    const collapse = page.getByRole('button', { name: 'Recolher o menu' });
    expect(await collapse.getAttribute('aria-expanded')).toBe('true');
    await collapse.click();
    const open = page.getByRole('button', { name: 'Abrir o menu' });
    expect(await open.getAttribute('aria-expanded')).toBe('false');
    // The width animates; wait for the collapsed width instead of sampling mid-transition.
    await page.waitForFunction(
      () => (document.querySelector('.vm-menu')?.getBoundingClientRect().width ?? 1000) < 100,
    );
    // Collapsed, each entry keeps its label as title and accessible name.
    const goals = menu.getByRole('link', { name: 'Metas' });
    expect(await goals.getAttribute('title')).toBe('Metas');
    expect(await page.evaluate(() => localStorage.getItem('valmora:menu-recolhido'))).toBe('1');

    await page.reload();
    await pageTitle(page, 'Metas');
    expect(await page.getByRole('button', { name: 'Abrir o menu' }).getAttribute('aria-expanded')).toBe('false');
    await page.getByRole('button', { name: 'Abrir o menu' }).click();
    await page.getByRole('button', { name: 'Recolher o menu' }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('valmora:menu-recolhido'))).toBe('0');
  });

  it('starts collapsed below 1024 pixels when nothing is stored', async () => {
    const { page } = await openApp(browser, valmora, '', { viewport: { width: 900, height: 700 } });
    await page.getByRole('button', { name: 'Abrir o menu' }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('valmora:menu-recolhido'))).toBeNull();
  });

  it('is a dialog below 768 pixels, closed by an entry or the backdrop', async () => {
    const { page } = await openApp(browser, valmora, '#/', { viewport: { width: 600, height: 800 } });
    expect(await mainMenu(page).isVisible()).toBe(false);
    expect(await page.getByRole('combobox', { name: 'Buscar lançamentos e telas' }).isVisible()).toBe(false);
    const button = page.getByRole('button', { name: 'Abrir o menu' });
    expect(await button.getAttribute('aria-expanded')).toBe('false');

    await button.click();
    const dialog = page.getByRole('dialog', { name: 'Menu' });
    await dialog.waitFor();
    expect(await dialog.getAttribute('aria-modal')).toBe('true');
    expect(await button.getAttribute('aria-expanded')).toBe('true');
    await dialog.getByRole('link', { name: 'Cartões' }).click();
    await pageTitle(page, 'Cartões');
    await dialog.waitFor({ state: 'detached' });

    await button.click();
    await dialog.waitFor();
    await page.getByRole('button', { name: 'Fechar o menu' }).click();
    await dialog.waitFor({ state: 'detached' });
    await pageTitle(page, 'Cartões');
  });
});

describe('routes', () => {
  it('shows the not-found page inside the frame, with the menu still usable', async () => {
    const { page } = await openApp(browser, valmora, '#/nada');
    await page.getByRole('heading', { name: 'Página não encontrada' }).waitFor();
    await page.getByText('Esse endereço não leva a nenhuma tela do Valmora').waitFor();
    expect(await page.getByRole('banner').isVisible()).toBe(true);
    await mainMenu(page).getByRole('link', { name: 'Patrimônio' }).click();
    await pageTitle(page, 'Patrimônio');

    await page.goto(`${valmora.origin}/#/lancamentos/nada`);
    await page.getByRole('link', { name: 'Voltar ao Dashboard' }).click();
    await dashboardShown(page);
  });

  it('loads the reports and the tools from their own files on the first visit', async () => {
    const { page, requests } = await openApp(browser, valmora, '#/');
    const chunk = (name: string) => requests.filter((url) => new RegExp(`/assets/${name}-[\\w-]+\\.js$`).test(url));
    expect(chunk('ReportsPage')).toEqual([]);
    await mainMenu(page).getByRole('link', { name: 'Relatórios' }).click();
    await pageTitle(page, 'Relatórios');
    expect(chunk('ReportsPage')).toHaveLength(1);
    expect(chunk('ToolsPage')).toEqual([]);
    await page.goto(`${valmora.origin}/#/relatorios/retrospectiva`);
    // The year review is titled with the year it shows.
    await page.getByRole('main').getByRole('heading', { level: 1, name: /^Retrospectiva \d{4}$/ }).waitFor();
    expect(chunk('YearReviewPage')).toHaveLength(1);
  });

  it('shows a page that fails as an error line and keeps the frame working', async () => {
    const { page } = await openApp(browser, valmora, '#/');
    await page.route('**/assets/ToolsPage-*.js', (route) => route.abort());
    await mainMenu(page).getByRole('link', { name: 'Ferramentas' }).click();
    await pageTitle(page, 'Ferramentas');
    const alert = page.getByRole('main').getByRole('alert');
    expect(await alert.textContent()).toBe('Não foi possível carregar esta tela');

    await mainMenu(page).getByRole('link', { name: 'Orçamento' }).click();
    await pageTitle(page, 'Orçamento');
    expect(await page.getByRole('alert').count()).toBe(0);
  });
});

describe('keyboard', () => {
  it('goes to a new entry with Ctrl+N and to the search with Ctrl+K or "/"', async () => {
    const { page } = await openApp(browser, valmora, '#/contas');
    const search = page.getByRole('combobox', { name: 'Buscar lançamentos e telas' });
    const focusedAndSelected = () =>
      search.evaluate((el: HTMLInputElement) => ({
        focused: el === document.activeElement,
        selected: el.value.slice(el.selectionStart ?? 0, el.selectionEnd ?? 0),
      }));

    await page.keyboard.press('Control+n');
    await pageTitle(page, 'Lançamentos');
    // The entries page reads "?novo=1" and leaves the address without it.
    await expect.poll(() => fragment(page)).toBe('#/lancamentos');

    await page.keyboard.press('Control+k');
    expect(await focusedAndSelected()).toEqual({ focused: true, selected: '' });
    // "/" typed inside a text field is typed.
    await page.keyboard.type('a/b');
    expect(await search.inputValue()).toBe('a/b');

    await page.getByRole('main').click({ position: { x: 20, y: 400 } });
    expect((await focusedAndSelected()).focused).toBe(false);
    await page.keyboard.press('/');
    expect(await focusedAndSelected()).toEqual({ focused: true, selected: 'a/b' });
    expect(await search.inputValue()).toBe('a/b');

    await page.getByRole('main').click({ position: { x: 20, y: 400 } });
    await page.keyboard.press('Control+k');
    expect(await focusedAndSelected()).toEqual({ focused: true, selected: 'a/b' });
  });
});

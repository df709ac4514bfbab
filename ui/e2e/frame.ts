// Opening the application's frame at an address, as a user who needs no login, and finding a page's
// cards and table rows.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { applicationShown } from './gates';
import { type OpenedPage, type Valmora, openPage } from './harness';

/** Opens the page at a fragment such as "#/contas" and waits for the frame. */
export async function openApp(
  browser: Browser,
  valmora: Valmora,
  hash = '',
  options: BrowserContextOptions = {},
): Promise<OpenedPage> {
  const opened = await openPage(browser, options);
  await opened.page.goto(valmora.url + hash);
  await applicationShown(opened.page);
  return opened;
}

export function mainMenu(page: Page) {
  return page.getByRole('navigation', { name: 'Menu principal' });
}

export async function pageTitle(page: Page, name: string): Promise<void> {
  await page.getByRole('main').getByRole('heading', { level: 1, name, exact: true }).waitFor();
}

export function fragment(page: Page): Promise<string> {
  return page.evaluate(() => window.location.hash);
}

/** The dashboard, whose heading is the greeting of the hour. */
export async function dashboardShown(page: Page): Promise<void> {
  await page
    .getByRole('main')
    .getByRole('heading', { level: 1, name: /^(Bom dia|Boa tarde|Boa noite)(, |$)/ })
    .waitFor();
}

/** The card whose heading is exactly `title`. */
export function card(page: Page, title: string): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
}

/** The cells of a table's rows (header cell first), as text. */
export async function tableRows(scope: Locator, section = 'tbody'): Promise<string[][]> {
  return scope.locator(`${section} tr`).evaluateAll((trs) =>
    trs.map((tr) => [...tr.querySelectorAll('th, td')].map((c) => (c.textContent ?? '').trim())),
  );
}

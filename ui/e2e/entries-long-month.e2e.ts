// A month of 300 entries on the entries page (15 March 2025, program and page, personal use): the
// list is drawn a slice at a time and ends whole, each day once and in order, and a change read
// again never draws the list from its beginning under the reader.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Valmora, launchBrowser } from './harness';
import { createAccount, createCategory, createEntry, entriesShown, entryRow, openEntries } from './ledger';

let valmora: Valmora;
let browser: Browser;
const TODAY = new Date('2025-03-15T12:00:00-03:00');
const DAYS = 10;
const PER_DAY = 30;

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const nubank = await createAccount(valmora, 'Nubank');
  const market = await createCategory(valmora, 'Mercado');
  for (let day = 1; day <= DAYS; ++day) {
    for (let n = 1; n <= PER_DAY; ++n) {
      const date = `2025-03-${String(day).padStart(2, '0')}`;
      await createEntry(valmora, { description: `Compra ${day}.${n}`, amount: 100 * day + n, date, accountId: nubank, categoryId: market });
    }
  }
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

const rows = (page: Page) => page.locator('.vm-entry-row');

async function everyRowDrawn(page: Page): Promise<void> {
  await page.waitForFunction((n) => document.querySelectorAll('.vm-entry-row').length >= n, DAYS * PER_DAY);
}

describe('a long month', () => {
  it('ends with every entry drawn once, each day under one heading in the order of the list', async () => {
    const { page } = await openEntries(browser, valmora, TODAY);
    await entriesShown(page);
    await everyRowDrawn(page);
    expect(await rows(page).count()).toBe(DAYS * PER_DAY);
    const headings = await page.locator('.vm-entries-date').allTextContents();
    expect(headings).toEqual(Array.from({ length: DAYS }, (_, i) => `${String(DAYS - i).padStart(2, '0')}/03/2025`));
    for (const day of [1, 5, DAYS]) {
      const label = `Lançamentos de ${String(day).padStart(2, '0')}/03/2025`;
      expect(await page.getByRole('list', { name: label }).locator('.vm-entry-row').count()).toBe(PER_DAY);
    }
    await page.context().close();
  });

  it('keeps every row drawn while a change deep in the list is read again', async () => {
    const { page } = await openEntries(browser, valmora, TODAY);
    await entriesShown(page);
    await everyRowDrawn(page);
    // The fewest rows in the document from here on.
    await page.evaluate(() => {
      const w = window as unknown as { fewest: number };
      w.fewest = document.querySelectorAll('.vm-entry-row').length;
      new MutationObserver(() => {
        w.fewest = Math.min(w.fewest, document.querySelectorAll('.vm-entry-row').length);
      }).observe(document.body, { childList: true, subtree: true });
    });
    const deep = entryRow(page, 'Compra 1.7');
    await deep.getByRole('button', { name: 'Marcar como conferido com o extrato' }).click();
    await deep.getByRole('button', { name: 'Conferido com o extrato (clique para desmarcar)' }).waitFor();
    expect(await page.evaluate(() => (window as unknown as { fewest: number }).fewest)).toBe(DAYS * PER_DAY);
    await page.context().close();
  });
});

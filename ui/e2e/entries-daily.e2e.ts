// The entries page of a family of four in daily use on a fixed day (15 December 2025): on a phone
// the filters fold so that the first entries show on the first screen; the rows write a signed
// amount as every other page does; the category filter tells apart two categories of one name;
// and the notice of planned entries whose date has come follows the entries and the day.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';
import { createAccount, createCategory, createEntry, entriesShown, entryRow, openEntries } from './ledger';

let valmora: Valmora;
let browser: Browser;
let bank: string;
let home: string;

const TODAY = new Date('2025-12-15T12:00:00-03:00');
const PHONE = { width: 390, height: 844 };
const OVERDUE_TEXT = '1 previsto já chegou na data — aconteceram?';

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-12-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'family' });
  for (const name of ['Bruno', 'Clara', 'Davi']) await valmora.api('add_family_member', { name });
  bank = await createAccount(valmora, 'Conta Itaú', { initialBalance: 500000 });
  await createAccount(valmora, 'Poupança');
  home = await createCategory(valmora, 'Moradia');
  await createCategory(valmora, 'Outros', 'expense');
  const otherIncome = await createCategory(valmora, 'Outros', 'income');
  await valmora.api('create_tag', { name: 'casa' });
  await createEntry(valmora, { description: 'Conserto', amount: 21000, date: '2025-12-12', accountId: bank, categoryId: home });
  await createEntry(valmora, { type: 'income', description: 'Reembolso', amount: 88000, date: '2025-12-11', accountId: bank, categoryId: otherIncome });
  for (let day = 1; day <= 6; day++) {
    await createEntry(valmora, { description: `Compra ${day}`, amount: 1000 * day, date: `2025-12-0${day}`, accountId: bank, categoryId: home });
  }
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openLedger(page?: { viewport?: { width: number; height: number } }) {
  const opened = await openEntries(browser, valmora, TODAY, page ?? {});
  await entriesShown(opened.page);
  await entryRow(opened.page, 'Conserto').waitFor();
  return opened;
}

describe('on a phone', () => {
  it('shows the first entries on the first screen and the filters on demand', async () => {
    const { page } = await openLedger({ viewport: PHONE });
    const first = await page.locator('.vm-entry-row').first().boundingBox();
    expect(first!.y + first!.height).toBeLessThanOrEqual(PHONE.height);
    const type = page.getByTitle('Tipo', { exact: true });
    expect(await type.isVisible()).toBe(false);
    const fold = page.getByRole('button', { name: /^Filtros/ });
    expect(await fold.textContent()).toBe(' Filtros');
    expect(await fold.getAttribute('aria-expanded')).toBe('false');
    await fold.click();
    expect(await fold.getAttribute('aria-expanded')).toBe('true');
    await type.selectOption({ label: 'Receitas' });
    await entryRow(page, 'Conserto').waitFor({ state: 'detached' });
    // Folded again, the control tells that a filter is on.
    await fold.click();
    expect(await fold.textContent()).toBe(' Filtros (1)');
    expect(await type.isVisible()).toBe(false);
    await page.context().close();
  });
});

describe('the rows and the filters', () => {
  it('writes a signed amount with the sign against the symbol', async () => {
    const { page } = await openLedger();
    const amount = (description: string) => entryRow(page, description).locator('.vm-entry-amount').textContent();
    expect(await amount('Conserto')).toBe('\u2212R$ 210,00');
    expect(await amount('Reembolso')).toBe('+R$ 880,00');
    await page.context().close();
  });

  it('names the kind of two categories of the same name in the category filter', async () => {
    const { page } = await openLedger();
    const options = await page.getByTitle('Categoria', { exact: true }).locator('option').allTextContents();
    expect(options).toEqual(['Todas as categorias', 'Moradia (despesa)', 'Outros (despesa)', 'Outros (receita)']);
    await page.context().close();
  });
});

describe('the notice of planned entries whose date has come', () => {
  const notice = (page: Page) => page.getByText(OVERDUE_TEXT);

  it('goes away when the only one is cancelled from its row and comes back with a new one', async () => {
    await createEntry(valmora, { description: 'Gás', amount: 12000, date: '2025-12-10', accountId: bank, categoryId: home, status: 'pending' });
    const { page } = await openLedger();
    await notice(page).waitFor();
    const gas = entryRow(page, 'Gás');
    await gas.getByRole('button', { name: 'Cancelar', exact: true }).click();
    await gas.getByRole('button', { name: 'Cancelar lançamento' }).click();
    await notice(page).waitFor({ state: 'detached' });

    // An entry of the past turned back into a planned one raises the notice at once.
    await entryRow(page, 'Conserto').getByRole('button', { name: 'Editar' }).click();
    const repair = page.locator('.vm-entry-row-editing');
    await repair.getByLabel('Previsto — ainda não aconteceu (não entra no saldo atual)').check();
    await repair.getByRole('button', { name: 'Salvar' }).click();
    await entryRow(page, 'Conserto').getByText('Previsto', { exact: true }).waitFor();
    await notice(page).waitFor();
    await page.getByRole('button', { name: 'Revisar' }).click();
    await page.getByRole('list', { name: 'Previstos vencidos' }).getByText('Conserto').waitFor();
    await page.getByRole('button', { name: 'Não aconteceram: cancelar' }).click();
    await notice(page).waitFor({ state: 'detached' });
    await page.context().close();
  });

  it('comes when the day turns to the date of a planned entry', async () => {
    await createEntry(valmora, { description: 'Internet', amount: 9990, date: '2025-12-16', accountId: bank, categoryId: home, status: 'pending' });
    const { page } = await openPage(browser);
    // A clock that runs, from five minutes before midnight.
    await page.clock.install({ time: new Date('2025-12-15T23:55:00-03:00') });
    await page.goto(`${valmora.url}#/lancamentos`);
    await applicationShown(page);
    await entryRow(page, 'Internet').waitFor();
    expect(await notice(page).count()).toBe(0);
    await page.clock.runFor('10:00');
    await notice(page).waitFor();
    await page.context().close();
  });
});

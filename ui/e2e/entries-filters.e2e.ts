// The filters of the entries page on 15 March 2025 (program and page), in personal use: keys are
// written only with meaningful values, the further filters are counted, saved filters carry
// their own period and are recognised whatever order their keys were chosen in.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Valmora, launchBrowser } from './harness';
import { createAccount, createCategory, createEntry, entriesShown, entryRow, openEntries, scrollsSideways, sentArgs } from './ledger';

let valmora: Valmora;
let browser: Browser;
const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const nubank = await createAccount(valmora, 'Nubank');
  const market = await createCategory(valmora, 'Mercado');
  const pharmacy = await createCategory(valmora, 'Farmácia');
  await createCategory(valmora, 'Salário', 'income');
  await createEntry(valmora, { description: 'Feira', amount: 5000, date: '2025-03-10', accountId: nubank, categoryId: market });
  await createEntry(valmora, { description: 'Padaria', amount: 800, date: '2025-03-05', accountId: nubank, categoryId: market });
  await createEntry(valmora, { description: 'Balinha', amount: 300, date: '2025-03-04', accountId: nubank, categoryId: market });
  const cinema = await createEntry(valmora, { description: 'Cinema', amount: 4000, date: '2025-03-02', accountId: nubank, categoryId: market });
  await valmora.api('cancel_transaction', { id: cinema });
  await createEntry(valmora, { description: 'Remédio', amount: 3000, date: '2024-12-20', accountId: nubank, categoryId: pharmacy });
  await createEntry(valmora, { description: 'Presente', amount: 2000, date: '2024-12-10', accountId: nubank, categoryId: market });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

const period = (page: Page) => page.locator('.vm-entries-period');
const chip = (page: Page, name: string) => page.getByRole('toolbar', { name: 'Filtros salvos' }).getByRole('button', { name, exact: true });
const filterRow = (page: Page) => page.locator('.vm-filter-row');
const saveThis = (page: Page) => page.getByRole('button', { name: 'Salvar este filtro' });

async function saveAs(page: Page, name: string): Promise<void> {
  await saveThis(page).click();
  const box = page.getByLabel('Nome');
  expect(await box.evaluate((e) => e === document.activeElement)).toBe(true);
  await box.fill(name);
  await page.getByRole('button', { name: 'Salvar', exact: true }).click();
  await box.waitFor({ state: 'detached' });
}

describe('entry filters', () => {
  it('writes only meaningful keys and counts the further filters', async () => {
    const { page, sent } = await openEntries(browser, valmora, TODAY);
    await entriesShown(page);
    await entryRow(page, 'Feira').waitFor();
    expect(await page.getByRole('toolbar', { name: 'Filtros salvos' }).count()).toBe(0);
    const cancelled = page.getByLabel('Cancelados');
    await cancelled.check();
    await entryRow(page, 'Cinema').waitFor();
    await cancelled.uncheck();
    await entryRow(page, 'Cinema').waitFor({ state: 'detached' });
    const lists = sentArgs(sent, 'list_transactions').map((a) => a.filter as Record<string, unknown>);
    expect(lists.at(-1)).toEqual({ from: '2025-03-01', to: '2025-03-31' });

    await page.getByRole('button', { name: 'Mais filtros' }).click();
    await page.getByLabel('Valor máximo').fill('10');
    await page.getByLabel('Valor máximo').press('Tab');
    await entryRow(page, 'Padaria').waitFor();
    await entryRow(page, 'Feira').waitFor({ state: 'detached' });
    await page.getByLabel('Valor máximo').fill('');
    await page.getByLabel('Valor máximo').press('Tab');
    await entryRow(page, 'Feira').waitFor();
    const min = page.getByLabel('Valor mínimo');
    await min.fill('-5,00');
    await min.press('Tab');
    await expect.poll(() => min.inputValue()).toBe('');
    await min.fill('5');
    await min.press('Tab');
    await page.getByRole('button', { name: 'Mais filtros (1)' }).waitFor();
    await page.getByLabel('Sem categoria').check();
    await page.getByRole('button', { name: 'Mais filtros (2)' }).waitFor();
    await page.getByText('Nenhum lançamento em março de 2025 com esses filtros.').waitFor();
    expect(await min.inputValue()).toBe('5,00');
    const filters = sentArgs(sent, 'list_transactions').map((a) => a.filter as Record<string, unknown>);
    expect(filters.some((f) => 'amountMin' in f && (f.amountMin as number) < 0)).toBe(false);
    expect(filters.at(-1)).toEqual({ from: '2025-03-01', to: '2025-03-31', amountMin: 500, uncategorized: true });

    await page.getByRole('button', { name: 'Salvar este filtro' }).click();
    await page.getByRole('button', { name: 'Salvar', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'Dê um nome para o filtro.' }).waitFor();
    await page.locator('.vm-saved-form').getByRole('button', { name: 'Cancelar', exact: true }).click();
    await saveAs(page, 'Avulsos');
    expect(sentArgs(sent, 'create_saved_filter').at(-1)).toEqual({ input: { name: 'Avulsos', period: null, filter: { amountMin: 500, uncategorized: true } } });
    expect(await chip(page, 'Avulsos').getAttribute('aria-pressed')).toBe('true');
    expect(await saveThis(page).count()).toBe(0);

    // A second filter of the same name is refused under the form.
    await page.getByLabel('Não conferidos').check();
    await saveThis(page).click();
    await page.getByLabel('Nome').fill('Avulsos');
    await page.getByRole('button', { name: 'Salvar', exact: true }).click();
    const refusal = await page.locator('.vm-saved-form').getByRole('alert').textContent();
    expect(refusal).toBe('Já existe um filtro chamado Avulsos');
    await page.locator('.vm-saved-form').getByRole('button', { name: 'Cancelar', exact: true }).click();
    await page.context().close();
  });

  it('applies a saved period from today and clears back to the shown month', async () => {
    await valmora.api('create_saved_filter', { input: { name: 'Trimestre', period: 'last_90_days', filter: { type: 'expense' } } });
    const { page, sent } = await openEntries(browser, valmora, TODAY);
    await entriesShown(page);
    expect(await period(page).textContent()).toBe('Março de 2025');
    await chip(page, 'Trimestre · Últimos 90 dias').click();
    await expect.poll(() => period(page).textContent()).toBe('Últimos 90 dias (16/12/2024 a 15/03/2025)');
    await entryRow(page, 'Remédio').waitFor();
    expect(await entryRow(page, 'Presente').count()).toBe(0);
    expect(sentArgs(sent, 'list_transactions').at(-1)).toEqual({ filter: { type: 'expense', from: '2024-12-16', to: '2025-03-15' } });
    expect(await chip(page, 'Trimestre · Últimos 90 dias').getAttribute('aria-pressed')).toBe('true');
    expect(await saveThis(page).count()).toBe(0);
    await page.getByText('Receitas do período').waitFor();

    await page.getByLabel('Não conferidos').check();
    await expect.poll(() => chip(page, 'Trimestre · Últimos 90 dias').getAttribute('aria-pressed')).toBe('false');
    await saveThis(page).waitFor();
    expect(await period(page).textContent()).toBe('Últimos 90 dias (16/12/2024 a 15/03/2025)');

    await page.getByRole('button', { name: 'Limpar filtros' }).click();
    await expect.poll(() => period(page).textContent()).toBe('Março de 2025');
    await entryRow(page, 'Feira').waitFor();
    expect(await page.getByLabel('Não conferidos').isChecked()).toBe(false);
    expect(sentArgs(sent, 'list_transactions').at(-1)).toEqual({ filter: { from: '2025-03-01', to: '2025-03-31' } });
    await page.context().close();
  });

  it('recognises a filter chosen as type then search as its own saved copy', async () => {
    const { page, sent } = await openEntries(browser, valmora, TODAY);
    await entriesShown(page);
    await filterRow(page).getByRole('combobox', { name: 'Tipo' }).selectOption({ label: 'Despesas' });
    await page.getByRole('textbox', { name: 'Buscar', exact: true }).fill('Fei');
    // The search reaches the list after its pause; until then the rows are the type's alone.
    const searches = () =>
      sentArgs(sent, 'list_transactions')
        .filter((a) => 'search' in (a.filter as object))
        .map((a) => (a.filter as Record<string, unknown>).search);
    await expect.poll(searches).toEqual(['Fei']);
    await entryRow(page, 'Padaria').waitFor({ state: 'detached' });
    await entryRow(page, 'Feira').waitFor();
    await saveAs(page, 'Feiras');
    expect(sentArgs(sent, 'create_saved_filter').at(-1)).toEqual({ input: { name: 'Feiras', period: null, filter: { type: 'expense', search: 'Fei' } } });
    expect(await chip(page, 'Feiras').getAttribute('aria-pressed')).toBe('true');
    expect(await saveThis(page).count()).toBe(0);

    // Deleting asks nothing; clearing empties the search box too.
    await page.getByRole('button', { name: 'Excluir o filtro Feiras' }).click();
    await chip(page, 'Feiras').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Limpar filtros' }).click();
    await expect.poll(() => page.getByRole('textbox', { name: 'Buscar', exact: true }).inputValue()).toBe('');
    await entryRow(page, 'Padaria').waitFor();
    await page.context().close();
  });

  it('wraps the filters on a phone and shows them on a desktop', async () => {
    for (const [width, height] of [
      [1280, 800],
      [390, 844],
    ]) {
      const { page } = await openEntries(browser, valmora, TODAY, { viewport: { width, height } });
      await entriesShown(page);
      // On a phone they are folded behind "Filtros" first.
      if (width === 390) await page.getByRole('button', { name: 'Filtros', exact: true }).click();
      await filterRow(page).getByRole('combobox', { name: 'Tipo' }).selectOption({ label: 'Despesas' });
      await page.getByRole('button', { name: 'Mais filtros' }).click();
      await page.getByRole('button', { name: 'Mercado' }).click();
      await page.getByRole('button', { name: 'Mais filtros (1)' }).waitFor();
      await entryRow(page, 'Feira').waitFor();
      expect(await scrollsSideways(page)).toBe(false);
      if (process.env.VALMORA_SHOTS) await page.screenshot({ path: `${process.env.VALMORA_SHOTS}/filters-${width}.png`, fullPage: true });
      await page.context().close();
    }
  });
});

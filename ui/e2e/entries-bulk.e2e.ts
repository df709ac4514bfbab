// Selection mode of the entries page on 15 March 2025, in personal use: one field of many entries
// changed at once in the order they were selected, the entries left as they were with the
// command's reason, the undo, selecting the whole list, and the bar on a desktop and a phone.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Valmora, launchBrowser } from './harness';
import { createAccount, createCategory, createEntry, entriesShown, entryRow, openEntries, scrollsSideways, sentArgs } from './ledger';

let valmora: Valmora;
let browser: Browser;
const TODAY = new Date('2025-03-15T12:00:00-03:00');
const ids: Record<string, string> = {};

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const nubank = await createAccount(valmora, 'Nubank');
  const itau = await createAccount(valmora, 'Itaú');
  ids.food = await createCategory(valmora, 'Alimentação');
  ids.market = await createCategory(valmora, 'Mercado');
  await createCategory(valmora, 'Feira livre', 'expense', ids.food);
  await createCategory(valmora, 'Salário', 'income');
  await valmora.api('create_project', { input: { name: 'Viagem', budget: null, startDate: null, endDate: null, notes: null } });
  ids.feira = await createEntry(valmora, { description: 'Feira', amount: 5000, date: '2025-03-10', accountId: nubank, categoryId: ids.food });
  ids.padaria = await createEntry(valmora, { description: 'Padaria', amount: 800, date: '2025-03-05', accountId: nubank, categoryId: ids.food });
  ids.reserva = await createEntry(valmora, { type: 'transfer', description: 'Reserva', amount: 10000, date: '2025-03-04', accountId: nubank, destinationAccountId: itau });
  const cinema = await createEntry(valmora, { description: 'Cinema', amount: 4000, date: '2025-03-02', accountId: nubank, categoryId: ids.food });
  await valmora.api('cancel_transaction', { id: cinema });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

const bar = (page: Page) => page.getByRole('region', { name: 'Edição em lote' });
const pick = (page: Page, description: string) => page.getByRole('checkbox', { name: `Selecionar ${description}` });

async function selectionMode(page: Page): Promise<void> {
  await entriesShown(page);
  await entryRow(page, 'Feira').waitFor();
  await page.getByRole('button', { name: 'Selecionar vários' }).click();
  await bar(page).waitFor();
}

describe('bulk edit bar', () => {
  it('changes the category of a selection, reports the transfer and undoes', async () => {
    const { page, sent } = await openEntries(browser, valmora, TODAY);
    await selectionMode(page);
    await bar(page).getByText('0 selecionados').waitFor();
    expect(await bar(page).getByLabel('O que mudar').count()).toBe(0);
    await pick(page, 'Padaria').check();
    await bar(page).getByText('1 selecionado', { exact: true }).waitFor();
    await pick(page, 'Reserva').check();
    await pick(page, 'Feira').check();
    await bar(page).getByText('3 selecionados').waitFor();

    const apply = bar(page).getByRole('button', { name: 'Aplicar a 3' });
    expect(await apply.isDisabled()).toBe(true);
    await bar(page).getByLabel('O que mudar').selectOption({ label: 'Categoria' });
    const options = await bar(page).getByLabel('Novo valor').locator('option').allTextContents();
    // By display name: the main category before its subcategory.
    expect(options).toEqual([
      'Escolha a categoria…',
      'Alimentação (despesa)',
      'Alimentação › Feira livre (despesa)',
      'Mercado (despesa)',
      'Salário (receita)',
    ]);
    await apply.click();
    await bar(page).getByRole('alert').filter({ hasText: 'Escolha o novo valor.' }).waitFor();
    await bar(page).getByLabel('Novo valor').selectOption({ label: 'Mercado (despesa)' });
    await apply.click();
    await bar(page).getByText('2 lançamentos alterados.').waitFor();
    expect(sentArgs(sent, 'bulk_update_transactions')).toEqual([{ ids: [ids.padaria, ids.reserva, ids.feira], changes: { categoryId: ids.market } }]);
    await bar(page).getByText('0 selecionados').waitFor();
    await entryRow(page, 'Feira').getByText('Mercado · Nubank').waitFor();
    await bar(page).getByText('1 ficou como estava').click();
    await bar(page).getByText('Reserva: transferência não tem categoria').waitFor();

    await bar(page).getByRole('button', { name: 'Desfazer' }).click();
    await entryRow(page, 'Feira').getByText('Alimentação · Nubank').waitFor();
    await entryRow(page, 'Padaria').getByText('Alimentação · Nubank').waitFor();
    expect(await bar(page).getByText('lançamentos alterados').count()).toBe(0);
    expect(sentArgs(sent, 'undo_bulk_update')).toHaveLength(1);
    await page.context().close();
  });

  it('selects the whole list, takes projects out and drops the answer on leaving', async () => {
    const { page, sent } = await openEntries(browser, valmora, TODAY);
    await page.getByLabel('Cancelados').check();
    await entryRow(page, 'Cinema').waitFor();
    await selectionMode(page);
    expect(await pick(page, 'Cinema').count()).toBe(0);
    await pick(page, 'Reserva').check();
    await bar(page).getByRole('button', { name: 'Selecionar todos os 3 da lista' }).click();
    await bar(page).getByText('3 selecionados').waitFor();
    expect(await bar(page).getByRole('button', { name: /Selecionar todos/ }).count()).toBe(0);

    await bar(page).getByLabel('O que mudar').selectOption({ label: 'Projeto' });
    const options = await bar(page).getByLabel('Novo valor').locator('option').allTextContents();
    expect(options).toEqual(['Sem projeto', 'Viagem']);
    await bar(page).getByRole('button', { name: 'Aplicar a 3' }).click();
    await bar(page).getByText('lançamento').first().waitFor();
    expect(sentArgs(sent, 'bulk_update_transactions').at(-1)).toEqual({ ids: [ids.reserva, ids.feira, ids.padaria], changes: { projectId: null } });
    await bar(page).getByRole('status').waitFor();

    await page.getByRole('button', { name: 'Sair da seleção' }).click();
    await bar(page).waitFor({ state: 'detached' });
    expect(await pick(page, 'Feira').count()).toBe(0);
    await page.getByRole('button', { name: 'Selecionar vários' }).click();
    await bar(page).getByText('0 selecionados').waitFor();
    expect(await bar(page).getByRole('status').count()).toBe(0);
    await page.context().close();
  });

  it('wraps the bar on a phone', async () => {
    for (const [width, height] of [
      [1280, 800],
      [390, 844],
    ]) {
      const { page } = await openEntries(browser, valmora, TODAY, { viewport: { width, height } });
      await selectionMode(page);
      await pick(page, 'Feira').check();
      await pick(page, 'Reserva').check();
      await bar(page).getByLabel('O que mudar').selectOption({ label: 'Categoria' });
      await bar(page).getByLabel('Novo valor').selectOption({ label: 'Mercado (despesa)' });
      await bar(page).getByRole('button', { name: 'Aplicar a 2' }).click();
      await bar(page).getByText('1 lançamento alterado.').waitFor();
      await bar(page).getByText('1 ficou como estava').click();
      await pick(page, 'Padaria').check();
      expect(await scrollsSideways(page)).toBe(false);
      if (process.env.VALMORA_SHOTS) await page.screenshot({ path: `${process.env.VALMORA_SHOTS}/bulk-${width}.png` });
      await bar(page).getByRole('button', { name: 'Desfazer' }).click();
      await bar(page).getByRole('status').waitFor({ state: 'detached' });
      await page.context().close();
    }
  });
});

// Leaving forms from the keyboard on a fixed day (15 December 2025): Escape closes the entry form,
// the invoice payment form and the inline forms of the rows; Enter in the description goes on to
// the amount instead of sending a half-filled entry.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';
import { createAccount, createCategory, openEntries, sentArgs } from './ledger';

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-12-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-12-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const bank = await createAccount(valmora, 'Banco');
  const food = await createCategory(valmora, 'Mercado');
  const card = await valmora.api<{ cards: { id: string }[] }>('create_card', {
    input: { name: 'Azul', creditLimit: 500000, closingDay: 5, dueDay: 20, paymentAccountId: bank, businessDays: false },
  });
  // December's invoice: closed on the 5th, due on the 20th.
  await valmora.api('create_card_purchase', {
    input: { creditCardId: card.cards[0].id, description: 'Loja', amount: 30000, date: '2025-11-20', installments: 1, categoryId: food },
  });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

const focusedLabel = (page: Page) => page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.labels?.[0]?.textContent ?? '');

describe('forms and the keyboard', () => {
  it('goes on from the description with Enter and closes the entry form with Escape', async () => {
    const { page, sent } = await openEntries(browser, valmora, TODAY);
    await pageTitle(page, 'Lançamentos');
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    const description = page.getByLabel('Descrição');
    await description.fill('Padaria');
    await description.press('Enter');
    expect(await focusedLabel(page)).toBe('Valor (R$)');
    expect(await page.getByRole('heading', { name: 'Novo lançamento' }).count()).toBe(1);
    expect(sentArgs(sent, 'create_transaction')).toEqual([]);
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Novo lançamento' }).waitFor({ state: 'detached' });
    expect(sentArgs(sent, 'create_transaction')).toEqual([]);
    await page.context().close();
  });

  it('closes the invoice payment form and a row being edited with Escape', async () => {
    const { page } = await openEntries(browser, valmora, TODAY, {}, '#/cartoes');
    await page.getByRole('button', { name: 'Abrir faturas de Azul' }).click();
    const confirm = page.getByRole('button', { name: 'Confirmar pagamento' });
    await confirm.click();
    const amount = page.getByLabel('Valor a pagar (R$)');
    await amount.focus();
    await page.keyboard.press('Escape');
    await amount.waitFor({ state: 'detached' });
    await confirm.waitFor();

    await page.goto(`${valmora.url}#/contas`);
    await page.getByRole('button', { name: 'Editar Banco' }).click();
    const name = page.locator('form').getByLabel('Nome');
    await name.waitFor();
    await name.press('Escape');
    await name.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Editar Banco' }).waitFor();
    await page.context().close();
  });
});

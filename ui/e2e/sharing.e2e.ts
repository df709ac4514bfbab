// The family sharing page on 15 March 2025, with three members: nothing divided at first, then an
// expense divided in three, the suggested payments, the settlement form's checks, registering a
// settlement from a debt and undoing it.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';
import { createAccount, createCategory, createEntry, openEntries, scrollsSideways, sentArgs } from './ledger';

let valmora: Valmora;
let browser: Browser;
const TODAY = new Date('2025-03-15T12:00:00-03:00');
const ids: Record<string, string> = {};

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana', usageMode: 'family' });
  await valmora.api('add_family_member', { name: 'Bruno' });
  const family = await valmora.api<{ members: { userId: string; name: string }[] }>('add_family_member', { name: 'Carla' });
  for (const m of family.members) ids[m.name] = m.userId;
  ids.nubank = await createAccount(valmora, 'Nubank');
  ids.food = await createCategory(valmora, 'Alimentação');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openSharing(viewport?: { width: number; height: number }) {
  const opened = await openEntries(browser, valmora, TODAY, viewport ? { viewport } : {}, '#/lancamentos/divisao');
  await pageTitle(opened.page, 'Divisão na família');
  return opened;
}

function memberCard(page: Page, name: string): Locator {
  return page.locator('.vm-sharing-member').filter({ has: page.getByText(name, { exact: true }) });
}

const settleForm = (page: Page) => page.locator('.vm-sharing-form');

describe('family sharing page', () => {
  it('says nobody owes anything while nothing is divided, and checks the form', async () => {
    const { page, sent } = await openSharing();
    await page.getByText('Nenhuma despesa dividida ainda.').waitFor();
    await page.getByText('Ninguém deve nada: está tudo acertado.').waitFor();
    expect(await memberCard(page, 'Bruno').locator('.vm-sharing-line').textContent()).toBe('em dia · pagou R$ 0,00 · parte R$ 0,00');
    expect(await page.getByRole('main').getByRole('link', { name: 'Lançamentos' }).getAttribute('href')).toBe('#/lancamentos');

    const submit = settleForm(page).getByRole('button', { name: 'Registrar acerto' });
    await submit.click();
    await settleForm(page).getByRole('alert').filter({ hasText: 'Escolha quem pagou e quem recebeu.' }).waitFor();
    await page.getByLabel('Quem pagou').selectOption({ label: 'Bruno' });
    expect(await page.getByLabel('Para quem').locator('option').allTextContents()).toEqual(['Escolha…', 'Ana', 'Carla']);
    await page.getByLabel('Para quem').selectOption({ label: 'Ana' });
    await page.getByLabel('Valor (R$)').fill('0,00');
    await submit.click();
    await settleForm(page).getByRole('alert').filter({ hasText: 'Informe o valor do acerto.' }).waitFor();
    await page.getByLabel('Valor (R$)').fill('10');
    await page.getByLabel('Data').fill('');
    await submit.click();
    await settleForm(page).getByRole('alert').filter({ hasText: 'Informe uma data válida.' }).waitFor();
    expect(sentArgs(sent, 'add_settlement')).toHaveLength(0);
    await page.context().close();
  });

  it('registers a settlement from a suggested payment and undoes it', async () => {
    const dinner = await createEntry(valmora, { description: 'Jantar', amount: 9000, date: '2025-03-10', accountId: ids.nubank, categoryId: ids.food, responsibleUserId: ids.Ana });
    await valmora.api('set_shares', {
      transactionId: dinner,
      shares: ['Ana', 'Bruno', 'Carla'].map((name) => ({ userId: ids[name], amount: 3000 })),
    });
    const { page, sent } = await openSharing();
    await page.getByText('1 despesa dividida. Já simplificado: o menor número de acertos.').waitFor();
    expect(await memberCard(page, 'Ana').locator('.vm-sharing-balance').textContent()).toBe('+R$ 60,00');
    expect(await memberCard(page, 'Ana').locator('.vm-sharing-line').textContent()).toBe('tem a receber · pagou R$ 90,00 · parte R$ 30,00');
    expect(await memberCard(page, 'Bruno').locator('.vm-sharing-balance').textContent()).toBe('−R$ 30,00');
    expect(await memberCard(page, 'Bruno').locator('.vm-sharing-line').textContent()).toBe('deve · pagou R$ 0,00 · parte R$ 30,00');

    const debts = page.getByRole('list', { name: 'Quem deve a quem' });
    const bruno = debts.getByRole('listitem').filter({ hasText: 'Bruno' });
    await bruno.getByRole('img', { name: 'paga a' }).waitFor();
    await bruno.getByRole('button', { name: 'Registrar acerto' }).click();
    expect(await page.getByLabel('Quem pagou').inputValue()).toBe(ids.Bruno);
    expect(await page.getByLabel('Para quem').inputValue()).toBe(ids.Ana);
    expect(await page.getByLabel('Valor (R$)').inputValue()).toBe('30,00');
    expect(await page.getByLabel('Data').inputValue()).toBe('2025-03-15');
    await settleForm(page).getByRole('button', { name: 'Registrar acerto' }).click();

    const done = page.getByRole('list', { name: 'Acertos registrados' });
    await done.getByText('Bruno pagou Ana').waitFor();
    expect(await done.getByRole('listitem').textContent()).toContain('15/03/2025');
    expect(sentArgs(sent, 'add_settlement')).toEqual([{ input: { fromUserId: ids.Bruno, toUserId: ids.Ana, amount: 3000, date: '2025-03-15' } }]);
    expect(await page.getByLabel('Valor (R$)').inputValue()).toBe('');
    expect(await page.getByLabel('Quem pagou').inputValue()).toBe(ids.Bruno);
    expect(await page.getByLabel('Para quem').inputValue()).toBe(ids.Ana);
    await bruno.waitFor({ state: 'detached' });
    expect(await memberCard(page, 'Bruno').locator('.vm-sharing-line').textContent()).toMatch(/^em dia/);

    await done.getByRole('button', { name: 'Desfazer' }).click();
    await done.waitFor({ state: 'detached' });
    await bruno.waitFor();
    expect(sentArgs(sent, 'undo_settlement')).toHaveLength(1);
    await page.context().close();
  });

  it('stacks the member cards on a phone', async () => {
    for (const viewport of [
      { width: 1280, height: 800 },
      { width: 390, height: 844 },
    ]) {
      const { page } = await openSharing(viewport);
      await page.getByRole('list', { name: 'Quem deve a quem' }).waitFor();
      expect(await scrollsSideways(page)).toBe(false);
      const [first, second] = await page.locator('.vm-sharing-member').evaluateAll((cards) => cards.map((c) => c.getBoundingClientRect().top));
      expect(viewport.width < 640 ? second > first : second === first).toBe(true);
      if (process.env.VALMORA_SHOTS) await page.screenshot({ path: `${process.env.VALMORA_SHOTS}/sharing-${viewport.width}.png`, fullPage: true });
      await page.context().close();
    }
  });
});

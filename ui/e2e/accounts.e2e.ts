// The accounts page: the total, the accounts, the benefit cards and the archived accounts, as
// the owner uses it, then as a signed-in member and in personal use.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, openApp, pageTitle } from './frame';
import { Valmora, foreignRequests, launchBrowser } from './harness';

interface Family {
  members: { userId: string; name: string }[];
}
interface AccountList {
  accounts: { id: string; name: string }[];
}

let valmora: Valmora;
let browser: Browser;
let bia = '';

beforeAll(async () => {
  valmora = await Valmora.start();
  const family = await valmora.api<Family>('setup_family', {
    familyName: 'Família Lima',
    ownerName: 'Carla Lima',
    usageMode: 'family',
  });
  expect(family.members).toHaveLength(1);
  const withBia = await valmora.api<Family>('add_family_member', { name: 'Bia' });
  bia = withBia.members.find((m) => m.name === 'Bia')!.userId;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

function row(page: Page, name: string): Locator {
  return page.locator('.vm-account-row').filter({ has: page.getByText(name, { exact: true }) });
}

async function total(page: Page): Promise<string> {
  return (await card(page, 'Saldo total das contas ativas').locator('.vm-accounts-total').textContent()) ?? '';
}

async function fillAccount(page: Page, fields: { name: string; type?: string; institution?: string; balance: string; date?: string }) {
  await page.getByLabel('Nome', { exact: true }).fill(fields.name);
  if (fields.institution !== undefined) await page.getByLabel('Instituição').fill(fields.institution);
  if (fields.type) await page.getByLabel('Tipo', { exact: true }).selectOption({ label: fields.type });
  await page.getByLabel('Saldo inicial (R$)').fill(fields.balance);
  if (fields.date) await page.getByLabel('Data do saldo inicial').fill(fields.date);
}

describe('accounts page', () => {
  it('starts empty, creates an account with a negative balance and checks the form', async () => {
    const { page, requests } = await openApp(browser, valmora, '#/contas');
    await pageTitle(page, 'Contas');
    await page.getByText('Nenhuma conta ativa. Cadastre a primeira.').waitFor();
    await page.getByText('Nenhum vale ainda.').waitFor();
    expect(await total(page)).toBe('R$ 0,00');
    await page.getByText('Saldo inicial mais as movimentações confirmadas desde a data dele.').waitFor();
    expect(await page.getByRole('heading', { name: 'Arquivadas' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Nova conta' }).click();
    expect(await page.getByRole('button', { name: 'Nova conta' }).count()).toBe(0);
    expect(await page.getByLabel('Saldo inicial (R$)').inputValue()).toBe('0,00');
    // The types of a new account, without "Vale".
    const types = await page.getByLabel('Tipo', { exact: true }).locator('option').allTextContents();
    expect(types).toEqual([
      'Conta corrente',
      'Conta digital',
      'Poupança',
      'Dinheiro',
      'Carteira digital',
      'Conta investimento',
      'Outra',
    ]);
    await fillAccount(page, { name: 'Conta Itaú', type: 'Conta corrente', institution: 'Itaú', balance: '12,345' });
    await page.getByLabel('Data do saldo inicial').fill('2025-03-01');
    await page.getByRole('button', { name: 'Criar conta' }).click();
    await page.getByRole('alert').getByText('Informe o saldo inicial em reais, por exemplo 1.234,56 ou -50,00.').waitFor();

    // Enter sends the form.
    await page.getByLabel('Saldo inicial (R$)').fill('-50,00');
    await page.getByLabel('Saldo inicial (R$)').press('Enter');
    const itau = row(page, 'Conta Itaú');
    await itau.waitFor();
    expect(await itau.locator('.vm-account-line').allTextContents()).toEqual([
      'Conta corrente · Itaú',
      'Saldo inicial −R$ 50,00 em 01/03/2025',
    ]);
    const balance = itau.locator('.vm-account-balance');
    expect(await balance.textContent()).toBe('−R$ 50,00');
    expect(await balance.getAttribute('class')).toContain('vm-expense');
    expect(await total(page)).toBe('−R$ 50,00');

    await page.getByRole('button', { name: 'Nova conta' }).click();
    await fillAccount(page, { name: 'conta itaú', balance: '0' });
    await page.getByRole('button', { name: 'Criar conta' }).click();
    await page.getByRole('alert').getByText('Já existe uma conta ativa chamada conta itaú').waitFor();
    await page.getByRole('button', { name: 'Cancelar' }).click();
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });

  it('refuses to delete a used account, archives and reactivates it', async () => {
    const list = await valmora.api<AccountList>('list_accounts');
    const id = list.accounts.find((a) => a.name === 'Conta Itaú')!.id;
    const categories = await valmora.api<{ id: string; name: string }[]>('create_category', {
      input: { name: 'Padaria', kind: 'expense' },
    });
    const categoryId = categories.find((c) => c.name === 'Padaria')!.id;
    await valmora.api('create_transaction', {
      input: {
        type: 'expense',
        description: 'Padaria',
        amount: 1000,
        date: '2025-03-02',
        accountId: id,
        categoryId,
        status: 'pending',
      },
    });
    const { page } = await openApp(browser, valmora, '#/contas');
    const itau = row(page, 'Conta Itaú');
    await itau.getByRole('button', { name: 'Excluir' }).click();
    await itau.getByText('Excluir Conta Itaú?').waitFor();
    await itau.getByRole('button', { name: 'Cancelar' }).click();
    await itau.getByRole('button', { name: 'Excluir' }).click();
    const confirm = itau.getByRole('button', { name: 'Excluir' });
    expect(await confirm.getAttribute('class')).toContain('vm-btn-danger');
    await confirm.click();
    await itau
      .getByRole('alert')
      .getByText(
        'Esta conta já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o histórico',
      )
      .waitFor();

    await itau.getByRole('button', { name: 'Arquivar' }).click();
    const archived = card(page, 'Arquivadas');
    await archived.getByText('Não entram no total. O histórico continua guardado.').waitFor();
    await archived.getByText('Conta Itaú', { exact: true }).waitFor();
    expect(await total(page)).toBe('R$ 0,00');
    await page.getByText('Nenhuma conta ativa. Cadastre a primeira.').waitFor();

    await row(page, 'Conta Itaú').getByRole('button', { name: 'Reativar' }).click();
    await card(page, 'Contas ativas').getByText('Conta Itaú', { exact: true }).waitFor();
    expect(await page.getByRole('heading', { name: 'Arquivadas' }).count()).toBe(0);
    expect(await total(page)).toBe('−R$ 50,00');
  });

  it('creates a vale named after its kind and provider, and edits accounts', async () => {
    const { page } = await openApp(browser, valmora, '#/contas');
    await page.getByRole('button', { name: 'Novo vale' }).click();
    const name = page.getByLabel('Nome', { exact: true });
    expect(await page.getByLabel('Tipo', { exact: true }).inputValue()).toBe('meal');
    expect(await name.inputValue()).toBe('VR');
    await page.getByLabel('Operadora').fill('Alelo');
    expect(await name.inputValue()).toBe('VR Alelo');
    await page.getByLabel('Tipo', { exact: true }).selectOption({ label: 'Vale-alimentação' });
    expect(await name.inputValue()).toBe('VA Alelo');
    await name.fill('Cartão da firma');
    await page.getByLabel('Operadora').fill('Caju');
    expect(await name.inputValue()).toBe('Cartão da firma');
    await page.getByRole('button', { name: 'Cancelar' }).click();

    await page.getByRole('button', { name: 'Novo vale' }).click();
    expect(await page.getByLabel('Saldo de hoje (R$)').inputValue()).toBe('0,00');
    await page.getByLabel('Operadora').fill('Alelo');
    await page.getByLabel('Saldo de hoje (R$)').fill('abc');
    await page.getByRole('button', { name: 'Criar vale' }).click();
    await page.getByRole('alert').getByText('Informe o saldo atual em reais, por exemplo 312,40.').waitFor();
    await page.getByLabel('Saldo de hoje (R$)').fill('312,40');
    await page.getByLabel('De quem é').selectOption({ label: 'Bia' });
    // The monthly credit is on at first and needs its daily amount; this vale goes without it.
    await page.getByRole('button', { name: 'Criar vale' }).click();
    await page.getByRole('alert').getByText('Informe o valor por dia útil, por exemplo 33,06.').waitFor();
    await page.getByLabel('Crédito mensal pela empresa').uncheck();
    await page.getByRole('button', { name: 'Criar vale' }).click();

    const vale = row(page, 'VR Alelo');
    await vale.waitFor();
    expect(await vale.locator('.vm-account-line').allTextContents()).toContain('Vale-refeição · Alelo');
    expect(await vale.locator('.vm-account-line').first().textContent()).toBe('Titular: Bia');
    const vales = card(page, 'Vales');
    expect(await vales.locator('.vm-benefit-total').textContent()).toBe(' Saldo nos vales: R$ 312,40.');
    expect(await vales.getByRole('link', { name: 'Ajustar os créditos em Recorrentes' }).getAttribute('href')).toBe(
      '#/lancamentos/recorrentes',
    );
    // The vale is not counted among the accounts' rows but is in the total.
    expect(await total(page)).toBe('R$ 262,40');

    await vale.getByRole('button', { name: 'Editar VR Alelo' }).click();
    const valeTypes = await page.getByLabel('Tipo', { exact: true }).locator('option').allTextContents();
    expect(valeTypes).toContain('Vale');
    expect(await page.getByLabel('Tipo do vale').inputValue()).toBe('meal');
    expect(await page.getByLabel('Saldo inicial (R$)').inputValue()).toBe('312,40');
    await page.getByRole('button', { name: 'Cancelar' }).click();

    await row(page, 'Conta Itaú').getByRole('button', { name: 'Editar Conta Itaú' }).click();
    expect(await page.getByLabel('Tipo', { exact: true }).locator('option').allTextContents()).not.toContain('Vale');
    expect(await page.getByLabel('Saldo inicial (R$)').inputValue()).toBe('−50,00');
    await page.getByLabel('Titular').selectOption({ label: 'Bia' });
    await page.getByLabel('Instituição').fill('  ');
    await page.getByRole('button', { name: 'Salvar' }).click();
    const itau = row(page, 'Conta Itaú');
    await itau.getByText('Conta corrente · Titular: Bia').waitFor();
  });

  it('fits a phone screen without sideways scrolling', async () => {
    const { page } = await openApp(browser, valmora, '#/contas', { viewport: { width: 390, height: 844 } });
    await row(page, 'VR Alelo').waitFor();
    await row(page, 'Conta Itaú').getByRole('button', { name: 'Excluir' }).click();
    const overflow = await page.evaluate(() => {
      const main = document.querySelector('main')!;
      return { main: main.scrollWidth - main.clientWidth, doc: document.documentElement.scrollWidth - window.innerWidth };
    });
    expect(overflow).toEqual({ main: 0, doc: 0 });
    const box = await row(page, 'Conta Itaú').getByRole('button', { name: 'Cancelar' }).boundingBox();
    expect(box!.x + box!.width).toBeLessThanOrEqual(390);
  });

  it('hides holders in personal use', async () => {
    const alone = await Valmora.start();
    try {
      const family = await alone.api<Family>('setup_family', {
        familyName: 'Casa',
        ownerName: 'Davi',
        usageMode: 'personal',
      });
      await alone.api('create_account', {
        input: {
          name: 'Nubank',
          institution: null,
          type: 'digital',
          ownerUserId: family.members[0].userId,
          initialBalance: 0,
          initialBalanceDate: '2025-01-01',
          benefitKind: null,
          benefitProvider: null,
        },
      });
      const { page } = await openApp(browser, alone, '#/contas');
      const nubank = row(page, 'Nubank');
      await nubank.waitFor();
      expect(await nubank.getByText('Titular: Davi').isVisible()).toBe(false);
      expect(await nubank.locator('.vm-account-line').first().innerText()).toBe('Conta digital');
      await page.getByRole('button', { name: 'Novo vale' }).click();
      expect(await page.getByLabel('De quem é').isVisible()).toBe(false);
      await page.getByRole('button', { name: 'Cancelar' }).click();
      await page.getByRole('button', { name: 'Nova conta' }).click();
      expect(await page.getByLabel('Titular').isVisible()).toBe(false);
    } finally {
      await alone.stop();
    }
  });

  it('shows a signed-in member no way to change accounts', async () => {
    await valmora.api('reset_member_password', { userId: bia, temporary: 'provisoria' });
    await valmora.api('login', { userId: bia, password: 'provisoria' });
    await valmora.api('set_own_password', { current: 'provisoria', newPassword: 'senha-da-bia' });
    const { page } = await openApp(browser, valmora, '#/contas');
    await row(page, 'Conta Itaú').waitFor();
    expect(await page.getByRole('button', { name: 'Nova conta' }).isVisible()).toBe(false);
    expect(await page.getByRole('button', { name: 'Novo vale' }).isVisible()).toBe(false);
    expect(await row(page, 'Conta Itaú').getByRole('button', { name: 'Arquivar' }).isVisible()).toBe(false);
    expect(await row(page, 'VR Alelo').getByRole('button', { name: 'Editar VR Alelo' }).isVisible()).toBe(false);
  });
});

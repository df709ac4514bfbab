// The rules and tags pages: the rule form and its kinds, a rule of an archived category, the
// tags with their usage, the way to their entries, renaming and deleting.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fragment, openApp, pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';

interface Category {
  id: string;
  name: string;
  kind: string;
  parentId: string | null;
}

let valmora: Valmora;
let browser: Browser;
let categories: Category[] = [];

const idOf = (name: string) => categories.find((c) => c.name === name)!.id;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana', usageMode: 'family' });
  categories = await valmora.api<Category[]>('create_default_categories');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('rules page', () => {
  it('creates rules, keeping the kind and listing the categories of the kind', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/regras');
    await pageTitle(page, 'Regras de categorização');
    await page.getByText('Nenhuma regra de despesas.').waitFor();
    await page.getByText('Nenhuma regra de receitas.').waitFor();
    const pattern = page.getByLabel('Se a descrição contém');
    const kind = page.getByLabel('Em', { exact: true });
    const category = page.getByLabel('Vai para a categoria');

    const expenseChoices = await category.locator('option').allTextContents();
    expect(expenseChoices.slice(0, 4)).toEqual(['Escolha…', 'Alimentação', 'Alimentação › Delivery', 'Alimentação › Mercado']);
    await category.selectOption({ label: 'Transporte › Aplicativos' });
    await kind.selectOption({ label: 'Receitas' });
    expect(await category.inputValue()).toBe('');
    expect(await category.locator('option').allTextContents()).toEqual([
      'Escolha…',
      'Outros',
      'Renda extra',
      'Rendimentos',
      'Salário',
    ]);

    await pattern.fill('EMPRESA');
    await category.selectOption({ label: 'Salário' });
    await page.getByRole('button', { name: 'Criar regra' }).click();
    await page.getByRole('list', { name: 'Regras de receitas' }).getByText('EMPRESA').waitFor();
    expect(await pattern.inputValue()).toBe('');
    expect(await category.inputValue()).toBe('');
    expect(await kind.inputValue()).toBe('income');

    await kind.selectOption({ label: 'Despesas' });
    await pattern.fill('UBER');
    await category.selectOption({ label: 'Transporte › Aplicativos' });
    await pattern.press('Enter');
    await page.getByRole('list', { name: 'Regras de despesas' }).getByText('UBER').waitFor();
    await pattern.fill('uber');
    await category.selectOption({ label: 'Transporte › Aplicativos' });
    await page.getByRole('button', { name: 'Criar regra' }).click();
    await page.getByText('Já existe uma regra para "UBER"').waitFor();
    expect(await pattern.inputValue()).toBe('uber');
    await page.context().close();
  });

  it('marks a rule of an archived category and saves it with that category', async () => {
    await valmora.api('archive_category', { id: idOf('Aplicativos') });
    const { page } = await openApp(browser, valmora, '#/configuracoes/regras');
    const rules = page.getByRole('list', { name: 'Regras de despesas' });
    await rules.getByText('categoria arquivada: a regra não vale').waitFor();
    await page.getByRole('button', { name: 'Editar a regra UBER' }).click();
    const category = rules.getByLabel('Vai para a categoria');
    expect(await category.locator('option:checked').textContent()).toBe('Transporte › Aplicativos (arquivada)');
    await rules.getByLabel('Se a descrição contém').press('Escape');
    await page.getByRole('button', { name: 'Editar a regra UBER' }).click();
    await rules.getByLabel('Se a descrição contém').fill('UBER TRIP');
    await rules.getByRole('button', { name: 'Salvar' }).click();
    await page.getByRole('button', { name: 'Editar a regra UBER TRIP' }).waitFor();

    await page.getByRole('button', { name: 'Excluir a regra UBER TRIP' }).click();
    await page.getByRole('button', { name: 'Voltar' }).click();
    await page.getByRole('button', { name: 'Excluir a regra UBER TRIP' }).click();
    await page.getByRole('group', { name: 'Excluir a regra?' }).getByRole('button', { name: 'Excluir' }).click();
    await page.getByText('Nenhuma regra de despesas.').waitFor();
    await page.context().close();
  });
});

describe('tags page', () => {
  it('lists the tags with their usage, links to their entries, refuses a repeated name and deletes', async () => {
    const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
      input: { name: 'Banco', type: 'checking', initialBalance: 0, initialBalanceDate: '2025-01-01' },
    });
    const tags = await valmora.api<{ id: string; name: string }[]>('create_tag', { name: 'Viagem' });
    const viagem = tags[0].id;
    await valmora.api('create_transaction', {
      input: {
        type: 'expense',
        description: 'Hotel',
        amount: 50000,
        date: '2025-03-10',
        accountId: accounts.accounts[0].id,
        categoryId: idOf('Lazer'),
        status: 'confirmed',
        tags: [viagem],
      },
    });

    const { page } = await openApp(browser, valmora, '#/configuracoes/tags');
    await pageTitle(page, 'Tags');
    const list = page.getByRole('list', { name: 'Tags' });
    await list.getByText('1 lançamento', { exact: true }).waitFor();

    await page.getByLabel('Nome da nova tag').fill('viagem');
    await page.getByRole('button', { name: 'Criar' }).click();
    await page.getByText('Já existe a tag Viagem').waitFor();
    await page.getByLabel('Nome da nova tag').fill('Reforma');
    await page.getByLabel('Nome da nova tag').press('Enter');
    await list.getByText('Reforma').waitFor();
    expect(await page.getByLabel('Nome da nova tag').inputValue()).toBe('');

    await page.getByRole('button', { name: 'Renomear Reforma' }).click();
    await page.getByLabel('Nome da tag', { exact: true }).fill('Reforma da cozinha');
    await page.getByLabel('Nome da tag', { exact: true }).press('Enter');
    await page.getByRole('button', { name: 'Renomear Reforma da cozinha' }).waitFor();

    await page.getByRole('button', { name: 'Excluir Viagem' }).click();
    await page.getByText('Excluir? Os lançamentos ficam, só perdem a tag.').waitFor();
    await page.getByRole('button', { name: 'Voltar' }).click();
    const link = list.getByRole('listitem').filter({ hasText: 'Viagem' }).getByRole('link', { name: 'Ver lançamentos' });
    expect(await link.getAttribute('href')).toBe(`#/lancamentos?tag=${viagem}`);
    const filtered = page.waitForRequest((r) => {
      if (!r.url().endsWith('/ipc/api')) return false;
      const body = r.postDataJSON() as { command: string; args: { filter?: { tagId?: string } } };
      return body.command === 'list_transactions' && body.args.filter?.tagId === viagem;
    });
    await link.click();
    await filtered;
    // The entries page takes the tag filter and leaves the address without it.
    await expect.poll(() => fragment(page)).toBe('#/lancamentos');

    await page.goto(`${valmora.url}#/configuracoes/tags`);
    await page.getByRole('button', { name: 'Excluir Viagem' }).click();
    await page.getByRole('button', { name: 'Excluir', exact: true }).click();
    await page.getByRole('button', { name: 'Renomear Reforma da cozinha' }).waitFor();
    expect(await page.getByRole('button', { name: 'Excluir Viagem' }).count()).toBe(0);
    const entries = await valmora.api<{ transactions?: unknown[]; items?: unknown[] } | unknown[]>('list_transactions', {
      filter: { from: '2025-03-01', to: '2025-03-31' },
    });
    expect(JSON.stringify(entries)).toContain('Hotel');
    await page.context().close();
  });

  it('says when there is no tag', async () => {
    for (const tag of await valmora.api<{ id: string }[]>('list_tags')) await valmora.api('delete_tag', { id: tag.id });
    const { page } = await openApp(browser, valmora, '#/configuracoes/tags');
    await page.getByText('Nenhuma tag ainda.').waitFor();
    await page.context().close();
  });
});

describe('narrow screens', () => {
  it('scrolls none of the three pages sideways at 390 pixels', async () => {
    for (const path of ['categorias', 'regras', 'tags']) {
      const { page } = await openApp(browser, valmora, `#/configuracoes/${path}`, { viewport: { width: 390, height: 844 } });
      await page.getByRole('main').locator('.vm-card').first().waitFor();
      const overflow = await page.evaluate(() => {
        const main = document.querySelector('.vm-main')!;
        return [main.scrollWidth - main.clientWidth, document.documentElement.scrollWidth - window.innerWidth];
      });
      expect(overflow, path).toEqual([0, 0]);
      await page.context().close();
    }
  });
});

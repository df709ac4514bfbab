// The categories page: the suggested set, the tree, archiving with subcategories, the options
// panel, the native refusals in their rows and what a member sees.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';

let valmora: Valmora;
let browser: Browser;
let bruno = '';

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana', usageMode: 'family' });
  const family = await valmora.api<{ members: { userId: string; name: string }[] }>('add_family_member', {
    name: 'Bruno',
  });
  bruno = family.members.find((m) => m.name === 'Bruno')!.userId;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

function card(page: Page, title: string) {
  return page.getByRole('main').locator('.vm-card').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
}

async function treeNames(page: Page, list: string): Promise<string[]> {
  return page.getByRole('list', { name: list }).locator('.vm-category-name').allTextContents();
}

describe('categories page', () => {
  it('starts an empty family with the suggested set', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/categorias');
    await pageTitle(page, 'Categorias');
    const main = page.getByRole('main');
    await main.getByRole('heading', { name: 'Comece com as categorias sugeridas' }).waitFor();
    expect(await main.getByText('Nenhuma categoria ativa.').count()).toBe(2);
    await main.getByRole('button', { name: 'Criar categorias sugeridas' }).click();
    await page.getByRole('list', { name: 'Categorias de despesas' }).waitFor();
    expect(await main.getByRole('heading', { name: 'Comece com as categorias sugeridas' }).count()).toBe(0);
    expect((await treeNames(page, 'Categorias de despesas')).slice(0, 5)).toEqual([
      'Alimentação',
      'Delivery',
      'Mercado',
      'Restaurantes',
      'Compras',
    ]);
    expect(await treeNames(page, 'Categorias de receitas')).toEqual(['Outros', 'Renda extra', 'Rendimentos', 'Salário']);
    await page.context().close();
  });

  it('creates with a colour, adds a subcategory, renames and shows refusals in place', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/categorias');
    const expenses = card(page, 'Despesas');
    await expenses.getByLabel('Nova categoria').fill('Pets');
    await expenses.getByRole('radiogroup', { name: 'Cor' }).getByLabel('Verde-água').check();
    await expenses.getByLabel('Nova categoria').press('Enter');
    await page.getByRole('list', { name: 'Categorias de despesas' }).getByText('Pets', { exact: true }).waitFor();
    expect(await expenses.getByLabel('Nova categoria').inputValue()).toBe('');
    expect(await expenses.getByRole('radiogroup', { name: 'Cor' }).getByLabel('Sem cor').isChecked()).toBe(true);

    await expenses.getByLabel('Nova categoria').fill('pets');
    await expenses.getByRole('button', { name: 'Adicionar', exact: true }).click();
    await expenses.getByText('Já existe uma categoria de despesa chamada Pets').waitFor();
    expect(await expenses.getByLabel('Nova categoria').inputValue()).toBe('pets');

    await page.getByRole('button', { name: 'Adicionar subcategoria Pets' }).click();
    const sub = page.getByLabel('Subcategoria de Pets');
    expect(await sub.evaluate((el) => el === document.activeElement)).toBe(true);
    await sub.press('Escape');
    expect(await page.getByLabel('Subcategoria de Pets').count()).toBe(0);
    await page.getByRole('button', { name: 'Adicionar subcategoria Pets' }).click();
    await page.getByLabel('Subcategoria de Pets').fill('Ração');
    await page.getByLabel('Subcategoria de Pets').press('Enter');
    await page.getByRole('button', { name: 'Editar Ração' }).waitFor();
    const tree = await treeNames(page, 'Categorias de despesas');
    expect(tree.slice(tree.indexOf('Pets'), tree.indexOf('Pets') + 2)).toEqual(['Pets', 'Ração']);

    await page.getByRole('button', { name: 'Editar Ração' }).click();
    await page.getByLabel('Novo nome para Ração').fill('Ração e petiscos');
    await page.getByLabel('Novo nome para Ração').press('Enter');
    await page.getByRole('button', { name: 'Editar Ração e petiscos' }).waitFor();
    await page.context().close();
  });

  it('archives a main category with its subcategories after asking, and refuses the orphan reactivation', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/categorias');
    await page.getByRole('button', { name: 'Arquivar Moradia' }).click();
    await page.getByText('Arquivar Moradia e 3 subcategorias?').waitFor();
    await page.getByRole('group', { name: 'Arquivar Moradia e 3 subcategorias?' }).getByRole('button', { name: 'Arquivar' }).click();
    const archived = page.getByRole('list', { name: 'Arquivadas de despesas' });
    await archived.waitFor();
    expect(await archived.locator('.vm-category-label').allTextContents()).toEqual([
      'Moradia',
      'Moradia › Aluguel',
      'Moradia › Condomínio',
      'Moradia › Manutenção',
    ]);

    await page.getByRole('button', { name: 'Reativar Aluguel' }).click();
    await archived
      .getByRole('listitem')
      .filter({ hasText: 'Moradia › Aluguel' })
      .getByText('Moradia está arquivada; reative-a antes de reativar Aluguel')
      .waitFor();

    // A category without active subcategories is archived at once.
    await page.getByRole('button', { name: 'Arquivar Impostos e taxas' }).click();
    await archived.getByText('Impostos e taxas').waitFor();
    await page.context().close();
  });

  it('keeps the options of expense categories only, the rollover on main categories only', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/categorias');
    expect(await page.getByRole('button', { name: 'Opções de orçamento e IR de Salário' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Opções de orçamento e IR de Farmácia' }).click();
    await page.getByLabel('Despesa dedutível no Imposto de Renda:').waitFor();
    expect(await page.getByText('Acumular a sobra no orçamento').count()).toBe(0);
    expect(await page.getByText('(vale também para as subcategorias)').count()).toBe(0);
    await page.getByRole('button', { name: 'Fechar' }).click();

    await page.getByRole('button', { name: 'Opções de orçamento e IR de Saúde' }).click();
    await page.getByText('(vale também para as subcategorias)').waitFor();
    await page.getByLabel('Despesa dedutível no Imposto de Renda:').selectOption({ label: 'saúde' });
    const tree = page.getByRole('list', { name: 'Categorias de despesas' });
    await tree.getByText('IR: saúde').waitFor();
    await page.getByText('Acumular a sobra no orçamento').click();
    await tree.getByText('acumula sobra').waitFor();
    const saude = (await valmora.api<{ name: string; budgetRollover: boolean; taxDeductible: string | null }[]>(
      'list_categories',
    )).find((c) => c.name === 'Saúde')!;
    expect([saude.budgetRollover, saude.taxDeductible]).toEqual([true, 'health']);
    await page.context().close();
  });

  it('asks before deleting and shows the refusal of a used category', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/categorias');
    await page.getByRole('button', { name: 'Excluir Pets' }).click();
    const question = page.getByRole('group', { name: 'Excluir Pets?' });
    await question.getByRole('button', { name: 'Excluir' }).click();
    await page.getByText('Esta categoria tem subcategorias; exclua-as antes ou arquive a categoria').waitFor();
    await question.getByRole('button', { name: 'Cancelar' }).click();
    expect(await page.getByText('Esta categoria tem subcategorias', { exact: false }).count()).toBe(0);

    await page.getByRole('button', { name: 'Excluir Ração e petiscos' }).click();
    await page.getByRole('group', { name: 'Excluir Ração e petiscos?' }).getByRole('button', { name: 'Excluir' }).click();
    await page.getByRole('button', { name: 'Excluir Pets' }).waitFor();
    // The list is answered after the deletion; the row goes when it arrives.
    await page.getByRole('button', { name: 'Editar Ração e petiscos' }).waitFor({ state: 'detached' });
    expect(await page.getByRole('button', { name: 'Editar Ração e petiscos' }).count()).toBe(0);
    await page.context().close();
  });
});

describe('categories page for a member', () => {
  beforeAll(async () => {
    await valmora.api('set_own_password', { newPassword: 'senha-da-ana' });
    await valmora.api('reset_member_password', { userId: bruno, temporary: 'provisoria' });
    await valmora.api('logout');
    await valmora.api('login', { userId: bruno, password: 'provisoria' });
    await valmora.api('set_own_password', { current: 'provisoria', newPassword: 'senha-do-bruno' });
  });

  it('shows no bins', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/categorias');
    await page.getByRole('button', { name: 'Editar Alimentação' }).waitFor();
    const bins = page.getByRole('main').locator('button[aria-label^="Excluir "]');
    expect(await bins.count()).toBeGreaterThan(0);
    for (const bin of await bins.all()) expect(await bin.isVisible()).toBe(false);
    expect(await page.getByRole('main').getByRole('button', { name: /^Excluir / }).count()).toBe(0);
    await page.context().close();
  });
});

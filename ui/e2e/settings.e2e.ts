// The settings hub and the history page: what a member sees, the usage refusal, the attachment
// usage and the history's filters and pages.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';

let valmora: Valmora;
let browser: Browser;
let bruno = '';

/** The arguments of every `list_history` the page sent. */
function historyRequests(page: Page): { filter: Record<string, unknown> }[] {
  const sent: { filter: Record<string, unknown> }[] = [];
  page.on('request', (request) => {
    const body = request.postDataJSON?.() as { command?: string; args?: { filter: Record<string, unknown> } } | null;
    if (request.url().endsWith('/ipc/api') && body?.command === 'list_history') sent.push(body.args!);
  });
  return sent;
}

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana', usageMode: 'family' });
  const family = await valmora.api<{ members: { userId: string; name: string }[] }>('add_family_member', {
    name: 'Bruno',
  });
  bruno = family.members.find((m) => m.name === 'Bruno')!.userId;
  const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
    input: { name: 'Banco', type: 'checking', initialBalance: 0, initialBalanceDate: '2025-01-01' },
  });
  // 60 new categories: more than one page of history.
  for (let n = 1; n <= 60; n += 1) {
    await valmora.api('create_category', { input: { name: `Categoria ${n}`, kind: 'expense' } });
  }
  const categories = await valmora.api<{ id: string; name: string }[]>('list_categories');
  const entry = await valmora.api<{ id: string }>('create_transaction', {
    input: {
      type: 'expense',
      description: 'Farmácia',
      amount: 1000,
      date: '2025-01-10',
      accountId: accounts.accounts[0].id,
      categoryId: categories.find((c) => c.name === 'Categoria 1')!.id,
      status: 'confirmed',
    },
  });
  for (const n of [1, 2, 3]) {
    const file = join(valmora.dataHome, `recibo-${n}.pdf`);
    writeFileSync(file, Buffer.alloc(524288, n));
    await valmora.api('add_attachment', { transactionId: entry.id, path: file });
  }
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('settings hub', () => {
  it('shows the owner every card, the attachment usage and refuses personal use with members', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes');
    await pageTitle(page, 'Configurações');
    const main = page.getByRole('main');
    await main.getByText('3 arquivos, 1,5 MB (dentro do banco e dos backups)').waitFor();
    for (const title of ['Uso do app', 'Família', 'Histórico de alterações', 'Backup e pasta dos dados', 'Funções online']) {
      expect(await main.getByRole('heading', { name: title, exact: true }).isVisible(), title).toBe(true);
    }
    expect(await main.getByRole('button', { name: 'Renomear Bruno' }).isVisible()).toBe(true);

    await main.getByRole('radio', { name: /Só eu/ }).click();
    await main
      .getByText(
        'Para usar sozinho, a família precisa ter só você: remova os outros membros antes (os lançamentos deles continuam)',
      )
      .waitFor();
    expect(await main.getByRole('radio', { name: /Com a família/ }).getAttribute('aria-checked')).toBe('true');
    await page.context().close();
  });

  it('renames a member in place and Escape gives up', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes');
    const main = page.getByRole('main');
    await main.getByRole('button', { name: 'Renomear Bruno' }).click();
    const field = main.getByLabel('Novo nome para Bruno');
    expect(await field.evaluate((el) => el === document.activeElement)).toBe(true);
    await field.press('Escape');
    await main.getByRole('button', { name: 'Renomear Bruno' }).click();
    await main.getByLabel('Novo nome para Bruno').fill('Bruno Souza');
    await main.getByLabel('Novo nome para Bruno').press('Enter');
    await main.getByRole('button', { name: 'Renomear Bruno Souza' }).waitFor();
    await valmora.api('rename_family_member', { userId: bruno, name: 'Bruno' });
    await page.context().close();
  });

  it('pages the history, filters it and shows before and after', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/historico');
    const sent = historyRequests(page);
    await pageTitle(page, 'Histórico de alterações');
    const list = page.getByRole('list', { name: 'Alterações' });
    await list.getByRole('listitem').first().waitFor();
    expect(await list.getByRole('listitem').count()).toBe(50);
    await page.getByRole('button', { name: 'Carregar mais' }).click();
    await page.waitForFunction(
      () => document.querySelectorAll('[aria-label="Alterações"] > li').length > 50,
    );

    const inserted = list.getByRole('button', { name: /Categoria 60/ }).first();
    await inserted.click();
    const table = list.getByRole('table').first();
    const headers = await table.getByRole('columnheader').allTextContents();
    expect(headers).toEqual(['Campo', 'Depois']);

    await page.getByLabel('O quê').selectOption('goals');
    await page.getByText('Nada registrado com esses filtros.').waitFor();
    await page.getByLabel('O quê').selectOption('');
    await list.getByRole('listitem').first().waitFor();
    const firstPages = sent.filter((args) => args.filter.before === undefined);
    expect(firstPages.at(-2)?.filter).toEqual({ entity: 'goals', limit: 50 });
    expect(firstPages.at(-1)?.filter).toEqual({ limit: 50 });
    await page.context().close();
  });
});

describe('what a member sees', () => {
  beforeAll(async () => {
    await valmora.api('set_own_password', { newPassword: 'senha-da-ana' });
    await valmora.api('reset_member_password', { userId: bruno, temporary: 'provisoria' });
    await valmora.api('logout');
    await valmora.api('login', { userId: bruno, password: 'provisoria' });
    await valmora.api('set_own_password', { current: 'provisoria', newPassword: 'senha-do-bruno' });
  });

  it('hides the owner-only cards and controls', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes');
    await pageTitle(page, 'Configurações');
    const main = page.getByRole('main');
    await main.getByRole('heading', { name: 'Aparência' }).waitFor();
    for (const title of ['Uso do app', 'Histórico de alterações', 'Backup e pasta dos dados', 'Funções online']) {
      expect(await main.getByRole('heading', { name: title, exact: true }).isVisible(), title).toBe(false);
    }
    expect(await main.getByRole('button', { name: /^Renomear/ }).first().isVisible()).toBe(false);
    expect(await main.getByRole('button', { name: /^Remover/ }).count()).toBe(0);
    await page.context().close();
  });

  it('shows the history page without asking for it', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/historico');
    const sent = historyRequests(page);
    await page.getByText('Só o dono da família vê o histórico.').waitFor();
    expect(await page.getByRole('list', { name: 'Alterações' }).count()).toBe(0);
    expect(sent).toEqual([]);
    await page.context().close();
  });
});

// The security and reminders page: the owner's password, the members' temporary passwords,
// the idle lock, the reminders and the spending-alert switch.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, pageTitle } from './frame';
import { Valmora, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana', usageMode: 'family' });
  const family = await valmora.api<{ members: { userId: string; name: string }[] }>('add_family_member', {
    name: 'Bruno',
  });
  const bruno = family.members.find((m) => m.name === 'Bruno')!.userId;
  await valmora.api('reset_member_password', { userId: bruno, temporary: 'provisoria' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('security page', () => {
  it('creates the owner password, which brings the idle lock and the header lock', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/seguranca');
    await pageTitle(page, 'Segurança e lembretes');
    const main = page.getByRole('main');
    await main.getByText(/^Sem senha: qualquer pessoa/).waitFor();
    expect(await main.getByLabel('Bloquear depois de').count()).toBe(0);
    await main.getByText('As senhas só passam a ser pedidas depois que você criar a sua.', { exact: false }).waitFor();

    await main.getByLabel('Senha (4 ou mais caracteres)').fill('123');
    await main.getByLabel('Repita a senha').fill('123');
    await main.getByRole('button', { name: 'Criar a senha' }).click();
    await main.getByText('A senha precisa ter pelo menos 4 caracteres.').waitFor();
    await main.getByLabel('Senha (4 ou mais caracteres)').fill('senha-da-ana');
    await main.getByLabel('Repita a senha').fill('outra');
    await main.getByRole('button', { name: 'Criar a senha' }).click();
    await main.getByText('As duas senhas digitadas não são iguais.').waitFor();
    await main.getByLabel('Repita a senha').fill('senha-da-ana');
    await main.getByRole('button', { name: 'Criar a senha' }).click();
    await main.getByText('Senha criada: ela será pedida ao abrir o app.').waitFor();

    await main.getByLabel('Bloquear depois de').waitFor();
    // "Bloquear depois de [10 minutos] sem uso" and "Lembrar com [3 dias…]" read as sentences on one line.
    const middles = (texts: string[]) =>
      page.evaluate((wanted) => {
        const line = [...document.querySelectorAll('.vm-settings-inline')].find((l) => wanted.every((w) => l.textContent!.includes(w)))!;
        return [...line.children].map((c) => {
          const r = c.getBoundingClientRect();
          return Math.round(r.top + r.height / 2);
        });
      }, texts);
    for (const texts of [['Bloquear depois de', 'sem uso'], ['Lembrar', 'com']]) {
      const centres = await middles(texts);
      expect(Math.max(...centres) - Math.min(...centres)).toBeLessThanOrEqual(4);
    }
    expect(await page.getByRole('banner').getByRole('button', { name: 'Sair (trocar de pessoa)' }).count()).toBe(1);
    expect(await main.getByText('As senhas só passam a ser pedidas', { exact: false }).count()).toBe(0);
    const remove = main.getByRole('button', { name: 'Remover a senha' });
    expect(await remove.isDisabled()).toBe(true);
    await main.getByLabel('Senha atual').fill('senha-da-ana');
    expect(await remove.isDisabled()).toBe(false);

    await main.getByLabel('Bloquear depois de').selectOption('0');
    expect(await page.evaluate(() => localStorage.getItem('valmora:bloqueio-minutos'))).toBe('0');
    await page.context().close();
  });

  it("shows a member's last sign-in in local time", async () => {
    const { page } = await openPage(browser);
    await page.route('**/ipc/api', async (route) => {
      const body = route.request().postDataJSON() as { command: string };
      if (body.command !== 'auth_status') return route.continue();
      const response = await route.fetch();
      const status = (await response.json()) as { members: { name: string; lastLoginAt: string | null }[] };
      for (const member of status.members) if (member.name === 'Bruno') member.lastLoginAt = '2026-03-10T15:04:00.000Z';
      await route.fulfill({ response, json: status });
    });
    await page.goto(`${valmora.url}#/configuracoes/seguranca`);
    const members = page.getByRole('list', { name: 'Membros' });
    await members.getByText('entrou por último em 10/03/2026 às 12:04').waitFor();
    await members.getByRole('button', { name: 'Nova senha' }).click();
    await page.getByLabel('Senha provisória de Bruno').fill('abc');
    await page.getByLabel('Senha provisória de Bruno').press('Enter');
    await page.getByText('A senha provisória precisa ter pelo menos 4 caracteres.').waitFor();
    await page.context().close();
  });

  it('switches the reminders and the spending alerts', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/seguranca');
    const main = page.getByRole('main');
    const advance = main.getByLabel('Antecedência do lembrete');
    expect(await advance.isDisabled()).toBe(false);
    await main.getByLabel('Lembrar').click();
    await page.waitForFunction(
      () => (document.querySelector('[aria-label="Antecedência do lembrete"]') as HTMLSelectElement).disabled,
    );
    await main.getByLabel('Avisar gastos fora do padrão').click();
    expect(await page.evaluate(() => localStorage.getItem('valmora:alerta-gastos'))).toBe('0');
    await page.context().close();
  });
});

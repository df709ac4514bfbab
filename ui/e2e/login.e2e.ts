// Two members, one without a password: choosing who signs in, a wrong password, and the
// change of a temporary password.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { alertText, applicationShown, heading } from './gates';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

interface Status {
  members: { userId: string; name: string }[];
}

let valmora: Valmora;
let browser: Browser;
let ana = '';
let bruno = '';

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'family' });
  await valmora.api('add_family_member', { name: 'Bruno' });
  await valmora.api('set_own_password', { newPassword: 'senha-da-ana' });
  const status = await valmora.api<Status>('logout');
  ana = status.members.find((m) => m.name === 'Ana Souza')!.userId;
  bruno = status.members.find((m) => m.name === 'Bruno')!.userId;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function member(page: Page, name: string) {
  return page.getByRole('list', { name: 'Membros' }).getByRole('button', { name: new RegExp(name) });
}

describe('login', () => {
  it('lists both members; the one without a password cannot be chosen', async () => {
    const { page, requests } = await openPage(browser);
    await page.goto(valmora.url);
    await heading(page, 'Quem está usando?');
    const buttons = page.getByRole('list', { name: 'Membros' }).getByRole('button');
    expect(await buttons.count()).toBe(2);
    const withoutPassword = await member(page, 'Bruno');
    expect(await withoutPassword.textContent()).toContain('sem senha');
    expect(await withoutPassword.isDisabled()).toBe(true);
    expect(await withoutPassword.getAttribute('title')).toBe(
      'Peça ao dono para criar a sua senha em Configurações → Segurança',
    );
    expect(await (await member(page, 'Ana Souza')).textContent()).toContain('AS');

    await (await member(page, 'Ana Souza')).click();
    await heading(page, 'Olá, Ana Souza');
    const password = page.getByLabel('Senha');
    expect(await password.evaluate((el) => el === document.activeElement)).toBe(true);
    const enter = page.getByRole('button', { name: 'Entrar' });
    expect(await enter.isDisabled()).toBe(true);
    await password.fill('nao-e-essa');
    await enter.click();
    expect(await alertText(page)).toBe('Senha errada');
    expect(await password.inputValue()).toBe('');
    await page.getByText('Esqueceu a senha? Ela não pode ser recuperada: restaure um backup feito antes de criá-la.').waitFor();

    await page.getByRole('link', { name: 'Trocar de pessoa' }).click();
    await heading(page, 'Quem está usando?');

    await (await member(page, 'Ana Souza')).click();
    await page.getByLabel('Senha').fill('senha-da-ana');
    await page.getByRole('button', { name: 'Entrar' }).click();
    await applicationShown(page);
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });

  it('asks for an own password after a temporary one', async () => {
    await valmora.api('login', { userId: ana, password: 'senha-da-ana' });
    await valmora.api('reset_member_password', { userId: bruno, temporary: 'provisoria' });
    await valmora.api('logout');

    const { page } = await openPage(browser);
    await page.goto(valmora.url);
    await (await member(page, 'Bruno')).click();
    await page.getByText('Esqueceu a senha? Peça ao dono da família para criar uma nova em Configurações → Segurança.').waitFor();
    await page.getByLabel('Senha').fill('provisoria');
    await page.getByRole('button', { name: 'Entrar' }).click();
    await heading(page, 'Crie a sua senha, Bruno');

    const save = page.getByRole('button', { name: 'Salvar e entrar' });
    await page.getByLabel('Senha que você usou para entrar').fill('provisoria');
    await page.getByLabel('Senha nova', { exact: true }).fill('123');
    await page.getByLabel('Repita a senha nova').fill('123');
    await save.click();
    expect(await alertText(page)).toBe('A senha nova precisa ter pelo menos 4 caracteres.');

    await page.getByLabel('Senha nova', { exact: true }).fill('nova-senha');
    await page.getByLabel('Repita a senha nova').fill('nova-senhx');
    await save.click();
    expect(await alertText(page)).toBe('As duas senhas novas não são iguais.');
    // Nothing was sent: the temporary password still has to be changed.
    expect(await page.getByLabel('Senha que você usou para entrar').inputValue()).toBe('provisoria');

    await page.getByLabel('Repita a senha nova').fill('nova-senha');
    await save.click();
    await applicationShown(page);
    expect(await page.evaluate(() => document.documentElement.dataset.role)).toBe('member');

    const status = await valmora.api<{ current: { name: string; mustChangePassword: boolean } }>('auth_status');
    expect(status.current).toMatchObject({ name: 'Bruno', mustChangePassword: false });
  });
});

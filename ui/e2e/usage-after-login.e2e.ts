// A family of one member whose owner has a password and no usage mode (a migrated database):
// the login comes first, then the usage question.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { applicationShown, heading } from './gates';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Casa', ownerName: 'Ana' });
  await valmora.api('set_own_password', { newPassword: 'senha-da-ana' });
  await valmora.api('logout');
  expect((await valmora.api<{ usageMode: string | null }>('get_preferences')).usageMode).toBeNull();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('usage question of a migrated database', () => {
  it('signs in first, then asks how the app is used', async () => {
    const { page, requests } = await openPage(browser);
    await page.goto(valmora.url);
    // One member: chosen at once, no way to change the person.
    await heading(page, 'Olá, Ana');
    expect(await page.getByRole('link', { name: 'Trocar de pessoa' }).count()).toBe(0);
    await page.getByLabel('Senha').fill('senha-da-ana');
    await page.getByRole('button', { name: 'Entrar' }).click();

    await heading(page, 'Uma pergunta rápida');
    const proceed = page.getByRole('button', { name: 'Continuar' });
    expect(await proceed.isDisabled()).toBe(true);
    await page.getByRole('radio', { name: /Só eu/ }).click();
    await proceed.click();
    await applicationShown(page);
    expect((await valmora.api<{ usageMode: string }>('get_preferences')).usageMode).toBe('personal');
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });
});

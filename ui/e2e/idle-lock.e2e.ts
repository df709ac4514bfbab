// The idle lock and the lock button: an owner with a password is signed out after the stored
// minutes without input, on Playwright's clock.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { applicationShown, heading } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Carla', ownerName: 'Carla', usageMode: 'personal' });
  await valmora.api('set_own_password', { newPassword: 'senha-da-carla' });
  await valmora.api('logout');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** Signs in on a page whose clock the test drives, with the idle minutes stored beforehand. */
async function signedIn(minutes: string | null): Promise<Page> {
  const { page } = await openPage(browser);
  await page.clock.install();
  if (minutes !== null) {
    await page.addInitScript((value) => localStorage.setItem('valmora:bloqueio-minutos', value), minutes);
  }
  await page.goto(valmora.url);
  await heading(page, 'Olá, Carla');
  await page.getByLabel('Senha').fill('senha-da-carla');
  await page.getByRole('button', { name: 'Entrar' }).click();
  await applicationShown(page);
  return page;
}

async function stillIn(page: Page): Promise<boolean> {
  return (await page.locator('[data-vm-app]').count()) === 1;
}

describe('idle lock', () => {
  it('signs out after a minute without input, each input starting the wait again', async () => {
    const page = await signedIn('1');
    await page.clock.runFor(40_000);
    await page.mouse.move(200, 300);
    await page.clock.runFor(40_000);
    await page.keyboard.press('Shift');
    await page.clock.runFor(40_000);
    expect(await stillIn(page)).toBe(true);

    await page.clock.runFor(21_000);
    await heading(page, 'Olá, Carla');
    expect(await stillIn(page)).toBe(false);
    const status = await valmora.api<{ current: unknown }>('auth_status');
    expect(status.current).toBeNull();
  });

  it('never locks with 0 minutes', async () => {
    const page = await signedIn('0');
    await page.clock.runFor(30 * 60_000);
    expect(await stillIn(page)).toBe(true);
    await valmora.api('logout');
  });

  it('waits 10 minutes when nothing is stored', async () => {
    const page = await signedIn(null);
    await page.clock.runFor(9 * 60_000);
    expect(await stillIn(page)).toBe(true);
    await page.clock.runFor(61_000);
    await heading(page, 'Olá, Carla');
  });
});

describe('lock button', () => {
  it('signs out at once', async () => {
    const page = await signedIn('0');
    await page.getByRole('button', { name: 'Bloquear o app' }).click();
    await heading(page, 'Olá, Carla');
  });
});

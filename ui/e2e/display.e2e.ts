// Privacy mode, printing and the colour theme.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dashboardShown, mainMenu, openApp, pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** Puts an amount marked as money into the page and answers its computed filter. */
async function moneyFilter(page: Page): Promise<string> {
  return page.evaluate(() => {
    let probe = document.getElementById('probe');
    if (!probe) {
      probe = document.createElement('span');
      probe.id = 'probe';
      probe.className = 'vm-money';
      probe.textContent = 'R$ 1.234,56';
      document.querySelector('main')!.append(probe);
    }
    return getComputedStyle(probe).filter;
  });
}

function bodyBackground(page: Page): Promise<string> {
  return page.evaluate(() => getComputedStyle(document.body).backgroundColor);
}

describe('privacy mode', () => {
  it('blurs money, survives a reload and prints the amounts', async () => {
    const { page } = await openApp(browser, valmora, '#/');
    const off = page.getByRole('button', { name: 'Esconder os valores (modo privacidade)' });
    expect(await off.getAttribute('aria-pressed')).toBe('false');
    expect(await off.getAttribute('title')).toBe('Esconder os valores');
    expect(await moneyFilter(page)).toBe('none');

    await off.click();
    const on = page.getByRole('button', { name: 'Mostrar os valores' });
    expect(await on.getAttribute('aria-pressed')).toBe('true');
    expect(await on.getAttribute('title')).toBe('Mostrar os valores');
    expect(await moneyFilter(page)).toBe('blur(7px)');
    expect(await page.evaluate(() => localStorage.getItem('valmora:privacidade'))).toBe('1');

    // The mark is on the root before the application first shows.
    await page.addInitScript(() => {
      new MutationObserver(() => {
        const root = document.documentElement;
        if (document.querySelector('[data-vm-app]') && !root.hasAttribute('data-privacy')) {
          (window as unknown as { unblurred: boolean }).unblurred = true;
        }
      }).observe(document, { subtree: true, childList: true, attributes: true });
    });
    await page.reload();
    await dashboardShown(page);
    expect(await page.getByRole('button', { name: 'Mostrar os valores' }).getAttribute('aria-pressed')).toBe('true');
    expect(await moneyFilter(page)).toBe('blur(7px)');
    expect(await page.evaluate(() => (window as unknown as { unblurred?: boolean }).unblurred ?? false)).toBe(false);

    await page.emulateMedia({ media: 'print' });
    expect(await moneyFilter(page)).toBe('none');
    expect(await page.getByRole('banner').isVisible()).toBe(false);
    expect(await mainMenu(page).isVisible()).toBe(false);
    expect(await page.getByRole('main').isVisible()).toBe(true);
    await page.emulateMedia({ media: 'screen' });
    expect(await moneyFilter(page)).toBe('blur(7px)');

    await page.getByRole('button', { name: 'Mostrar os valores' }).click();
    expect(await moneyFilter(page)).toBe('none');
    expect(await page.evaluate(() => localStorage.getItem('valmora:privacidade'))).toBe('0');
  });
});

describe('header', () => {
  it('names the family on the person chip and leads to the settings', async () => {
    const { page } = await openApp(browser, valmora, '#/contas');
    const chip = page.getByRole('banner').getByRole('link', { name: 'Família Lima' });
    expect(await chip.getAttribute('title')).toBe('Família e configurações');
    expect(await chip.textContent()).toBe('FLFamília Lima');
    // No password anywhere: no lock button.
    expect(await page.getByRole('button', { name: 'Sair (trocar de pessoa)' }).count()).toBe(0);
    await chip.click();
    await pageTitle(page, 'Configurações');
  });
});

describe('theme', () => {
  it('takes the dark palette from the preference and prints in the light one', async () => {
    await valmora.api('set_theme', { theme: 'dark' });
    const { page } = await openApp(browser, valmora, '#/', { colorScheme: 'light' });
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    expect(await bodyBackground(page)).toBe('oklch(0.16 0.012 168)');
    await page.emulateMedia({ media: 'print' });
    expect(await bodyBackground(page)).toBe('rgb(255, 255, 255)');
    await page.emulateMedia({ media: 'screen' });

    await valmora.api('set_theme', { theme: 'light' });
    await page.reload();
    await dashboardShown(page);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
    expect(await bodyBackground(page)).toBe('oklch(0.982 0.004 168)');
  });

  it('follows a change of the system preference at once with the theme "system"', async () => {
    await valmora.api('set_theme', { theme: 'system' });
    const { page } = await openApp(browser, valmora, '#/', { colorScheme: 'light' });
    expect(await bodyBackground(page)).toBe('oklch(0.982 0.004 168)');
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    expect(await bodyBackground(page)).toBe('oklch(0.16 0.012 168)');
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
  });
});

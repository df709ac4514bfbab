// An empty data folder: the family setup leads to the application without a login.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { alertText, applicationShown, capitalizeFirst, heading } from './gates';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('first start', () => {
  it('sets up a personal family and opens the application', async () => {
    // The refusal that a blank name gets, as the native side words it.
    const blank = await valmora.refusal('setup_family', { familyName: '', ownerName: '', usageMode: 'personal' });
    expect(blank.code).toBe('INVALID_INPUT');

    const { page, requests } = await openPage(browser);
    await page.goto(valmora.url);
    await heading(page, 'Boas-vindas');
    const proceed = page.getByRole('button', { name: 'Continuar' });
    expect(await proceed.isDisabled()).toBe(true);
    // The two choices are one radio group: one Tab stop, the arrows move between them and choose.
    const radios = page.getByRole('radio');
    expect(await radios.evaluateAll((list) => list.map((r) => (r as HTMLElement).tabIndex))).toEqual([0, -1]);
    const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? '');
    await radios.first().focus();
    await page.keyboard.press('ArrowRight');
    expect(await page.getByRole('radio', { name: /Com a família/ }).getAttribute('aria-checked')).toBe('true');
    expect(await focusedText()).toContain('Com a família');
    await page.keyboard.press('ArrowLeft');
    expect(await page.getByRole('radio', { name: /Só eu/ }).getAttribute('aria-checked')).toBe('true');
    expect(await radios.evaluateAll((list) => list.map((r) => (r as HTMLElement).tabIndex))).toEqual([0, -1]);
    await page.keyboard.press('Tab');
    expect(await focusedText()).toBe('Continuar');
    await page.getByRole('radio', { name: /Só eu/ }).click();
    expect(await page.getByRole('radio', { name: /Só eu/ }).getAttribute('aria-checked')).toBe('true');
    await proceed.click();

    await heading(page, 'Como podemos te chamar?');
    expect(await page.getByLabel('Nome da família').count()).toBe(0);
    const name = page.getByLabel('Seu nome');
    expect(await name.evaluate((el) => el === document.activeElement)).toBe(true);
    const start = page.getByRole('button', { name: 'Começar' });
    await start.click();
    expect(await alertText(page)).toBe(capitalizeFirst(blank.message));
    expect(await start.isEnabled()).toBe(true);

    await name.fill('Ana');
    await start.click();
    await applicationShown(page);

    const family = await valmora.api<{ name: string; members: { name: string; role: string }[] }>('get_family');
    expect(family.name).toBe('Ana');
    expect(family.members).toMatchObject([{ name: 'Ana', role: 'owner' }]);
    const preferences = await valmora.api<{ usageMode: string }>('get_preferences');
    expect(preferences.usageMode).toBe('personal');
    expect(await page.evaluate(() => document.documentElement.dataset.usage)).toBe('personal');

    // A reload keeps the token of this tab and goes straight to the application.
    await page.reload();
    await applicationShown(page);
    expect(await page.evaluate(() => new URL(location.href).searchParams.has('token'))).toBe(false);
    // Nothing of the gates is kept in local storage; the due-date reminder keeps its day there.
    const kept = await page.evaluate(() => Object.keys(localStorage));
    expect(kept.filter((key) => key !== 'valmora:lembrete-dia')).toEqual([]);

    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });
});

// The splash of index.html, as it shows before the interface replaces it.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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

async function splashOf(options: { colorScheme: 'light' | 'dark'; reducedMotion: 'reduce' | 'no-preference' }) {
  const { page, requests } = await openPage(browser, options);
  // Without its scripts the page keeps showing the splash.
  await page.route('**/*.js', (route) => route.abort());
  await page.goto(valmora.url, { waitUntil: 'load' });
  const splash = page.getByRole('status', { name: 'Abrindo o Valmora' });
  await splash.waitFor();
  const look = await splash.evaluate((el) => {
    const style = getComputedStyle(el);
    const mark = el.querySelector('.vm-mark')!;
    return {
      background: style.backgroundColor,
      text: style.color,
      accent: getComputedStyle(mark).color,
      height: mark.getBoundingClientRect().height,
      running: document.getAnimations().filter((a) => a.playState === 'running').length,
    };
  });
  return { look, requests, page };
}

describe('splash', () => {
  it('takes the dark colours and stops its animation under reduced motion', async () => {
    const { look, requests } = await splashOf({ colorScheme: 'dark', reducedMotion: 'reduce' });
    expect(look).toMatchObject({
      background: 'rgb(8, 15, 12)',
      text: 'rgb(235, 240, 237)',
      accent: 'rgb(105, 206, 169)',
      height: 56,
      running: 0,
    });
    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });

  it('is light and animated otherwise', async () => {
    const { look } = await splashOf({ colorScheme: 'light', reducedMotion: 'no-preference' });
    expect(look).toMatchObject({ background: 'rgb(247, 250, 248)', text: 'rgb(23, 32, 28)', accent: 'rgb(29, 125, 101)' });
    expect(look.running).toBeGreaterThan(0);
  });

  it('gives way to the interface once it runs', async () => {
    const { page } = await openPage(browser);
    await page.goto(valmora.url);
    await page.getByRole('heading', { name: 'Boas-vindas' }).waitFor();
    expect(await page.locator('#vm-splash').count()).toBe(0);
  });
});

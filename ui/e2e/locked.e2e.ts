// A lock file naming another computer: the locked screen, retry, and opening anyway.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { applicationShown, heading } from './gates';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;
let lockMessage = '';

beforeAll(async () => {
  // A first start creates the data with a family; then another computer takes the lock.
  const first = await Valmora.start();
  await first.api('setup_family', { familyName: 'Casa', ownerName: 'Ana', usageMode: 'personal' });
  const status = await first.ipc<{ dataDir: string }>('get_system_status');
  await first.stop({ keepData: true });
  writeFileSync(join(status.dataDir, 'valmora.lock'), JSON.stringify({ machine: 'notebook-da-sala', since: '2025-03-01T12:00:00Z' }));

  valmora = await Valmora.start(first.dataHome);
  const locked = await valmora.ipc<{ error: { code: string; message: string } | null }>('get_system_status');
  expect(locked.error?.code).toBe('DB_LOCKED');
  lockMessage = locked.error!.message;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('data opened on another computer', () => {
  it('keeps the locked screen on retry and opens after "Abrir mesmo assim"', async () => {
    const { page, requests } = await openPage(browser);
    await page.goto(valmora.url);
    await heading(page, 'Seus dados estão abertos em outro computador');
    const message = page.getByText(lockMessage.slice(1), { exact: false });
    expect(await message.count()).toBe(1);
    expect(await message.evaluate((el) => getComputedStyle(el).userSelect)).toBe('text');

    await page.getByRole('button', { name: 'Tentar de novo' }).click();
    await heading(page, 'Seus dados estão abertos em outro computador');

    const before = valmora.origin;
    await page.getByRole('button', { name: 'Abrir mesmo assim' }).click();
    // The program restarts on a new address; the window would reload with it.
    const address = await valmora.nextAddress();
    await page.goto(address);
    await applicationShown(page);
    const status = await valmora.ipc<{ error: unknown; machine: string }>('get_system_status');
    expect(status.error).toBeNull();

    // Requests went only to the program, before and after its restart.
    const after = valmora.origin;
    expect(foreignRequests(requests, before).filter((url) => new URL(url).origin !== after)).toEqual([]);
  });
});

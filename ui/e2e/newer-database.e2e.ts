// A database written by a newer version of the program: the failure screen, and nothing else.
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { capitalizeFirst, heading } from './gates';
import { Valmora, foreignRequests, launchBrowser, openPage } from './harness';

let valmora: Valmora;
let browser: Browser;
let status: { dbPath: string; error: { code: string; message: string } | null };

beforeAll(async () => {
  const first = await Valmora.start();
  const { dbPath } = await first.ipc<{ dbPath: string }>('get_system_status');
  await first.stop({ keepData: true });
  for (const suffix of ['', '-wal', '-shm']) rmSync(dbPath + suffix, { force: true });
  execFileSync('sqlite3', [
    dbPath,
    "CREATE TABLE _migrations (version INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL, checksum TEXT NOT NULL, applied_at TEXT NOT NULL DEFAULT '');" +
      "INSERT INTO _migrations (version, name, checksum) VALUES (15, 'futura', 'x');",
  ]);

  valmora = await Valmora.start(first.dataHome);
  status = await valmora.ipc('get_system_status');
  expect(status.error?.code).toBe('DB_NEWER_THAN_APP');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('database newer than the program', () => {
  it('shows the failure screen with the database path and only "Tentar novamente"', async () => {
    const { page, requests } = await openPage(browser);
    await page.goto(valmora.url);
    await heading(page, 'Não foi possível abrir seus dados');
    expect(await page.getByText(capitalizeFirst(status.error!.message), { exact: true }).count()).toBe(1);
    await page.getByText('Nenhum dado foi alterado. Seu banco de dados continua em:').waitFor();

    const path = page.locator('pre code');
    expect(await path.textContent()).toBe(status.dbPath);
    expect(await path.evaluate((el) => getComputedStyle(el).userSelect)).toBe('text');

    const buttons = page.getByRole('button');
    expect(await buttons.allTextContents()).toEqual(['Tentar novamente']);
    await buttons.click();
    await heading(page, 'Não foi possível abrir seus dados');

    expect(foreignRequests(requests, valmora.origin)).toEqual([]);
  });
});

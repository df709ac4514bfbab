// The pages opened in a browser on the loopback host, where there is no window with file dialogs:
// choosing or saving a file says that it needs the installed app.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, openApp, pageTitle } from './frame';
import { Valmora, launchBrowser } from './harness';
import { createAccount } from './ledger';

let valmora: Valmora;
let browser: Browser;

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  await createAccount(valmora, 'Banco');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

describe('file choices in a browser', () => {
  it('answers that opening and saving a file need the installed app', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/dados');
    await pageTitle(page, 'Importar e exportar');
    const dialogs: string[] = [];
    page.on('request', (request) => {
      const path = new URL(request.url()).pathname;
      if (path.endsWith('_dialog')) dialogs.push(path);
    });
    const importing = card(page, 'Importar extrato');
    await importing.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await importing.getByText('Disponível no aplicativo instalado').waitFor();
    const exporting = card(page, 'Exportar lançamentos');
    await exporting.getByRole('button', { name: 'Exportar…' }).click();
    await exporting.getByText('Disponível no aplicativo instalado').waitFor();
    expect(dialogs).toEqual(['/ipc/open_dialog', '/ipc/save_dialog']);
    expect(await page.getByText(/comando desconhecido/i).count()).toBe(0);
    await page.context().close();
  });
});

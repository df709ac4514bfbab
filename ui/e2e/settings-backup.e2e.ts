// The backup page: backups now, encrypted copies, restores, the automatic backup and the folder.
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser } from './harness';

let valmora: Valmora;
let browser: Browser;
let outside = '';

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Casa', ownerName: 'Ana', usageMode: 'personal' });
  outside = mkdtempSync(join(tmpdir(), 'valmora-e2e-copias-'));
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** Answers the shell's dialog `name` with `path` (the loopback host has no dialogs). */
async function answerDialog(page: Page, name: 'open_dialog' | 'save_dialog', path: string | null): Promise<void> {
  await page.route(`**/ipc/${name}`, (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(path) }),
  );
}

/** The names of the commands the page sent, system commands by name and the others inside `api`. */
function sentCommands(page: Page): string[] {
  const sent: string[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (!url.pathname.startsWith('/ipc/')) return;
    const name = url.pathname.slice(5);
    sent.push(name === 'api' ? (request.postDataJSON() as { command: string }).command : name);
  });
  return sent;
}

describe('backup page', () => {
  it('makes a backup now and an encrypted copy', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/backup');
    await pageTitle(page, 'Backup');
    const main = page.getByRole('main');
    await main.getByText('Nenhum backup ainda nas pastas do app.').waitFor();
    await main.getByRole('button', { name: 'Criar backup agora' }).click();
    const list = main.getByRole('list', { name: 'Backups guardados' });
    await list.getByText(/^Manual · /).waitFor();

    await main.getByLabel('Senha (8 ou mais caracteres)').fill('1234567');
    await main.getByLabel('Repita a senha').fill('1234567');
    await main.getByRole('button', { name: 'Salvar cópia criptografada…' }).click();
    await main.getByText('A senha precisa ter pelo menos 8 caracteres.').waitFor();

    const target = join(outside, 'copia.vmcrypt');
    await answerDialog(page, 'save_dialog', target);
    await main.getByLabel('Senha (8 ou mais caracteres)').fill('segredo-forte');
    await main.getByLabel('Repita a senha').fill('segredo-forte');
    await main.getByRole('button', { name: 'Salvar cópia criptografada…' }).click();
    await main.getByText(`Cópia criptografada salva em ${target}`).waitFor();
    expect(existsSync(target)).toBe(true);
    expect(await main.getByLabel('Senha (8 ou mais caracteres)').inputValue()).toBe('');
    await page.context().close();
  });

  it('asks the password of an encrypted file and sends nothing without it', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/backup');
    const sent = sentCommands(page);
    const main = page.getByRole('main');
    await answerDialog(page, 'open_dialog', join(outside, 'copia.vmcrypt'));
    await main.getByRole('button', { name: 'Restaurar de um arquivo…' }).click();
    await main.getByText('Restaurar o arquivo copia.vmcrypt?').waitFor();
    await main.getByRole('button', { name: 'Restaurar', exact: true }).click();
    await main.getByText('Digite a senha do backup.').waitFor();
    expect(sent.filter((name) => name.startsWith('restore'))).toEqual([]);
    await main.getByRole('button', { name: 'Cancelar' }).click();
    await main.getByRole('button', { name: 'Restaurar de um arquivo…' }).waitFor();
    await page.context().close();
  });

  it('keeps 1 to 100 automatic backups and warns while they are off', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/backup');
    const main = page.getByRole('main');
    const keep = main.getByLabel('Quantos backups automáticos guardar');
    await keep.fill('150');
    await keep.press('Enter');
    await main.getByText('Guarde de 1 a 100 backups automáticos').waitFor();

    await main.getByLabel('Fazer um backup automático sempre que o app for fechado').click();
    await main.getByText('O backup automático está desligado: ligue-o acima para a cópia acontecer.').waitFor();
    expect(await keep.isDisabled()).toBe(true);
    await main.getByLabel('Fazer um backup automático sempre que o app for fechado').click();
    await page.waitForFunction(
      () => !(document.querySelector('[aria-label="Quantos backups automáticos guardar"]') as HTMLInputElement).disabled,
    );
    await page.context().close();
  });

  it('changes nothing when the chosen data folder is cancelled', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/backup');
    const sent = sentCommands(page);
    const main = page.getByRole('main');
    await answerDialog(page, 'open_dialog', outside);
    await main.getByRole('button', { name: 'Escolher outra pasta…' }).click();
    await main.getByText(`Pasta escolhida: ${outside}`).waitFor();
    await main.getByRole('button', { name: 'Cancelar' }).click();
    await main.getByRole('button', { name: 'Escolher outra pasta…' }).waitFor();
    expect(sent).not.toContain('change_data_location');
    await page.context().close();
  });

  it('restores a listed backup and passes the gates again', async () => {
    const { page } = await openApp(browser, valmora, '#/configuracoes/backup');
    const main = page.getByRole('main');
    await main.getByRole('button', { name: /^Restaurar backup de / }).first().click();
    await main.getByRole('button', { name: 'Restaurar', exact: true }).click();
    await main.getByText('Backup restaurado. Recarregando…').waitFor();
    await page.waitForEvent('load');
    await applicationShown(page);
    await page.context().close();
  });
});

// The details panel of an entry on 15 March 2025, in family use with three members: who created
// and changed it, its project, its receipt files through the file dialog, and its division
// among the members.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Valmora, launchBrowser } from './harness';
import { createAccount, createCategory, createEntry, entriesShown, entryRow, openEntries, scrollsSideways, sentArgs } from './ledger';

let valmora: Valmora;
let browser: Browser;
let files = '';
const TODAY = new Date('2025-03-15T12:00:00-03:00');
const ids: Record<string, string> = {};

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  const family = await valmora.api<{ members: { userId: string; name: string }[] }>('setup_family', {
    familyName: 'Família Souza',
    ownerName: 'Ana',
    usageMode: 'family',
  });
  ids.ana = family.members[0].userId;
  await valmora.api('add_family_member', { name: 'Bruno' });
  await valmora.api('add_family_member', { name: 'Carla' });
  const nubank = await createAccount(valmora, 'Nubank');
  const food = await createCategory(valmora, 'Alimentação');
  ids.jantar = await createEntry(valmora, { description: 'Jantar', amount: 10001, date: '2025-03-10', accountId: nubank, categoryId: food, responsibleUserId: ids.ana });
  ids.feira = await createEntry(valmora, { description: 'Feira', amount: 5000, date: '2025-03-08', accountId: nubank, categoryId: food });
  files = mkdtempSync(join(tmpdir(), 'valmora-recibos-'));
  writeFileSync(join(files, 'recibo.pdf'), Buffer.alloc(1536, 1));
  writeFileSync(join(files, 'nota fiscal do jantar.png'), Buffer.alloc(1572864, 2));
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

/** Stamps written into the listed entries, by description. */
const STAMPS: Record<string, Record<string, string | null>> = {
  Jantar: { createdByName: 'Ana', createdAt: '2025-03-10T13:00:00.000Z', updatedByName: 'Bruno', updatedAt: '2025-03-10T13:01:30.000Z' },
  Feira: { createdByName: 'Ana', createdAt: '2025-03-08T13:00:00.000Z', updatedByName: 'Bruno', updatedAt: '2025-03-08T13:00:30.000Z' },
};

/** The page with the entries' stamps fixed, opening files answered by nothing, and a file dialog. */
async function openDetails(viewport?: { width: number; height: number }) {
  const opened = await openEntries(browser, valmora, TODAY, viewport ? { viewport } : {}, '#/');
  const { page } = opened;
  let chosen: string | null = null;
  await page.route('**/ipc/open_dialog', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(chosen) }));
  await page.route('**/ipc/api', async (route) => {
    const { command } = route.request().postDataJSON() as { command: string };
    if (command === 'open_attachment') return route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
    if (command !== 'list_transactions') return route.continue();
    const response = await route.fetch();
    const list = (await response.json()) as { description: string }[];
    for (const entry of list) Object.assign(entry, STAMPS[entry.description] ?? {});
    return route.fulfill({ response, json: list });
  });
  await page.evaluate(() => {
    window.location.hash = '#/lancamentos';
  });
  await entriesShown(page);
  return { ...opened, choose: (path: string | null) => (chosen = path) };
}

function panel(page: Page, description: string): Locator {
  return entryRow(page, description).locator('.vm-details');
}

async function open(page: Page, description: string): Promise<Locator> {
  await entryRow(page, description).getByRole('button', { name: 'Projeto, comprovantes e divisão' }).click();
  await panel(page, description).waitFor();
  return panel(page, description);
}

describe('entry details panel', () => {
  it('tells who created and changed the entry, and offers no project before there is one', async () => {
    const { page } = await openDetails();
    const jantar = await open(page, 'Jantar');
    await jantar.getByText('Lançado por Ana em 10/03/2025 às 10:00 · alterado por Bruno em 10/03/2025 às 10:01').waitFor();
    const feira = await open(page, 'Feira');
    expect(await feira.locator('.vm-details-who').textContent()).toBe('Lançado por Ana em 08/03/2025 às 10:00');
    await jantar.getByText('Nenhum projeto ainda. Crie em Projetos (viagem, reforma, carro…).').waitFor();
    await page.context().close();
  });

  it('puts the entry in a project', async () => {
    const made = await valmora.api<{ id: string; name: string }[]>('create_project', {
      input: { name: 'Aniversário', budget: null, startDate: null, endDate: null, notes: null },
    });
    const party = made.find((p) => p.name === 'Aniversário')!.id;
    const { page, sent } = await openDetails();
    const jantar = await open(page, 'Jantar');
    const save = jantar.getByRole('button', { name: 'Salvar', exact: true });
    expect(await save.isDisabled()).toBe(true);
    await jantar.getByLabel('Projeto do lançamento').selectOption({ label: 'Aniversário' });
    await save.click();
    await entryRow(page, 'Jantar').locator('.vm-entry-first').getByText('Aniversário').waitFor();
    expect(sentArgs(sent, 'assign_project')).toEqual([{ transactionIds: [ids.jantar], projectId: party }]);
    await expect.poll(() => save.isDisabled()).toBe(true);
    await jantar.getByLabel('Projeto do lançamento').selectOption({ label: 'Sem projeto' });
    await save.click();
    await entryRow(page, 'Jantar').locator('.vm-entry-first').getByText('Aniversário').waitFor({ state: 'detached' });
    expect(sentArgs(sent, 'assign_project').at(-1)).toEqual({ transactionIds: [ids.jantar], projectId: null });
    await page.context().close();
  });

  it('keeps receipt files chosen in the dialog and reads their sizes', async () => {
    const { page, sent, choose } = await openDetails();
    const jantar = await open(page, 'Jantar');
    const attach = jantar.getByRole('button', { name: 'Anexar arquivo…' });
    choose(null);
    await attach.click();
    choose(join(files, 'recibo.pdf'));
    await attach.click();
    const receipts = jantar.getByRole('list', { name: 'Comprovantes' });
    await receipts.getByText('2 KB').waitFor();
    choose(join(files, 'nota fiscal do jantar.png'));
    await attach.click();
    await receipts.getByText('1,5 MB').waitFor();
    expect(sentArgs(sent, 'add_attachment')).toEqual([
      { transactionId: ids.jantar, path: join(files, 'recibo.pdf') },
      { transactionId: ids.jantar, path: join(files, 'nota fiscal do jantar.png') },
    ]);
    const mark = entryRow(page, 'Jantar').getByRole('img', { name: 'Com comprovante' });
    await expect.poll(() => mark.textContent()).toBe('2');
    expect(await receipts.getByText('nota fiscal do jantar.png').getAttribute('title')).toBe('nota fiscal do jantar.png');

    await receipts.getByRole('listitem').filter({ hasText: 'recibo.pdf' }).getByRole('button', { name: 'Abrir' }).click();
    await expect.poll(() => sentArgs(sent, 'open_attachment').length).toBe(1);
    await receipts.getByRole('listitem').filter({ hasText: 'recibo.pdf' }).getByRole('button', { name: 'Remover' }).click();
    await receipts.getByText('recibo.pdf').waitFor({ state: 'detached' });
    await expect.poll(() => mark.textContent()).toBe('');
    expect(await receipts.getByRole('listitem').count()).toBe(1);
    await page.context().close();
  });

  it('divides an expense equally, refuses what is not money and undoes the division', async () => {
    const { page, sent } = await openDetails();
    const feira = await open(page, 'Feira');
    await feira.getByText('Escolha o responsável (quem pagou) no lançamento antes de dividir.').waitFor();
    expect(await feira.getByRole('button', { name: 'Dividir igualmente' }).isDisabled()).toBe(true);

    const jantar = await open(page, 'Jantar');
    await jantar.getByText('Ana pagou. Informe a parte de cada um; o acerto aparece em Divisão.').waitFor();
    await jantar.getByRole('button', { name: 'Dividir igualmente' }).click();
    const boxes = ['Ana', 'Bruno', 'Carla'].map((name) => jantar.getByLabel(`Parte de ${name}`));
    expect(await Promise.all(boxes.map((b) => b.inputValue()))).toEqual(['33,35', '33,33', '33,33']);
    await jantar.getByText('Partes: R$ 100,01 de R$ 100,01').waitFor();

    await boxes[2].fill('abc');
    await jantar.getByText('Partes: R$ 66,68 de R$ 100,01').waitFor();
    await jantar.getByRole('button', { name: 'Salvar divisão' }).click();
    await jantar.getByRole('alert').filter({ hasText: 'Informe as partes em reais, por exemplo 50,00.' }).waitFor();
    expect(sentArgs(sent, 'set_shares')).toHaveLength(0);

    await boxes[2].fill('33,33');
    await jantar.getByRole('button', { name: 'Salvar divisão' }).click();
    await entryRow(page, 'Jantar').getByRole('img', { name: 'Dividido com a família' }).waitFor();
    const saved = sentArgs(sent, 'set_shares')[0] as { transactionId: string; shares: { amount: number }[] };
    expect(saved.transactionId).toBe(ids.jantar);
    expect(saved.shares.map((s) => s.amount)).toEqual([3335, 3333, 3333]);

    await jantar.getByRole('button', { name: 'Desfazer divisão' }).click();
    await entryRow(page, 'Jantar').getByRole('img', { name: 'Dividido com a família' }).waitFor({ state: 'detached' });
    expect(sentArgs(sent, 'set_shares').at(-1)).toEqual({ transactionId: ids.jantar, shares: [] });
    expect(await Promise.all(boxes.map((b) => b.inputValue()))).toEqual(['', '', '']);
    expect(await valmora.api('get_shares', { transactionId: ids.jantar })).toEqual([]);
    await page.context().close();
  });

  it('fits the panel on a desktop and a phone', async () => {
    for (const viewport of [
      { width: 1280, height: 800 },
      { width: 390, height: 844 },
    ]) {
      const { page } = await openDetails(viewport);
      const jantar = await open(page, 'Jantar');
      await jantar.getByRole('button', { name: 'Anexar arquivo…' }).waitFor();
      await jantar.getByRole('button', { name: 'Dividir igualmente' }).click();
      expect(await scrollsSideways(page)).toBe(false);
      if (process.env.VALMORA_SHOTS) {
        await jantar.scrollIntoViewIfNeeded();
        await page.screenshot({ path: `${process.env.VALMORA_SHOTS}/details-${viewport.width}.png` });
      }
      await page.context().close();
    }
  });
});

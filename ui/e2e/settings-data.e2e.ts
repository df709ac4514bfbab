// "Importar e exportar" on a fixed day (15 January 2025, for the program and for the page): a CSV
// statement without a header previewed line by line and imported into an account, the default
// columns of a two-column file, a card invoice as the target, a refused file, and the export of
// last month to a workbook placed through the save dialog.
import { existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mainMenu, pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}
type Named = { id: string; name: string };

let valmora: Valmora;
let browser: Browser;
let folder = '';
const ids: Record<string, string> = {};

const TODAY = new Date('2025-01-15T12:00:00-03:00');

function file(name: string, text: string): string {
  const path = join(folder, name);
  writeFileSync(path, text);
  return path;
}

async function category(name: string, kind: 'income' | 'expense'): Promise<string> {
  const list = await valmora.api<Named[]>('create_category', { input: { name, kind, parentId: null } });
  return list.find((c) => c.name === name)!.id;
}

async function expense(description: string, amount: number, date: string): Promise<void> {
  await valmora.api('create_transaction', {
    input: {
      type: 'expense',
      description,
      amount,
      date,
      accountId: ids.nubank,
      destinationAccountId: null,
      categoryId: ids.food,
      responsibleUserId: null,
      status: 'confirmed',
      notes: null,
      splits: [],
      tags: [],
    },
  });
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-01-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const list = await valmora.api<{ accounts: Named[] }>('create_account', {
    input: {
      name: 'Nubank',
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance: 0,
      initialBalanceDate: '2024-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  ids.nubank = list.accounts[0].id;
  await valmora.api('create_card', {
    input: {
      name: 'Visa',
      institution: null,
      brand: null,
      creditLimit: 500000,
      closingDay: 5,
      dueDay: 12,
      ownerUserId: null,
      paymentAccountId: ids.nubank,
    },
  });
  ids.food = await category('Alimentação', 'expense');
  ids.others = await category('Outros', 'expense');
  folder = mkdtempSync(join(tmpdir(), 'valmora-e2e-extratos-'));
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The data page on the fixed day, recording the commands and the dialogs it asks for. */
async function openData(): Promise<{ page: Page; sent: Sent[]; dialogs: Record<string, unknown>[] }> {
  const { page } = await openPage(browser);
  const sent: Sent[] = [];
  const dialogs: Record<string, unknown>[] = [];
  page.on('request', (request) => {
    const url = request.url();
    if (url.endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
    if (url.endsWith('/ipc/save_dialog') || url.endsWith('/ipc/open_dialog')) dialogs.push(request.postDataJSON());
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/configuracoes/dados`);
  await applicationShown(page);
  await pageTitle(page, 'Importar e exportar');
  return { page, sent, dialogs };
}

/** Answers the shell's dialog `name` with `path` (the loopback host has no dialogs). */
async function answerDialog(page: Page, name: 'open_dialog' | 'save_dialog', path: string | null): Promise<void> {
  await page.unroute(`**/ipc/${name}`);
  await page.route(`**/ipc/${name}`, (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(path) }),
  );
}

function importCard(page: Page): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: 'Importar extrato' }) });
}

function exportCard(page: Page): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: 'Exportar lançamentos' }) });
}

async function chosenLabel(select: Locator): Promise<string | null> {
  return select.evaluate((e) => (e as HTMLSelectElement).selectedOptions[0]?.textContent ?? null);
}

describe('statement import card', () => {
  it('previews an invoice of a card with only the purchases category, and not an account without income categories', async () => {
    const { page, dialogs } = await openData();
    const card = importCard(page);
    await answerDialog(page, 'open_dialog', file('fatura.csv', '05/01/2025;LOJA;-30,00\n'));
    await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await card.getByText('fatura.csv', { exact: true }).waitFor();
    expect(dialogs[0]).toEqual({ filters: [{ name: 'Extrato (CSV ou OFX)', extensions: ['csv', 'ofx', 'txt'] }], directory: false, multiple: false });

    const target = card.getByLabel('Importar para');
    expect(await chosenLabel(target)).toBe('Nubank');
    expect(await target.locator('optgroup').evaluateAll((groups) => groups.map((g) => (g as HTMLOptGroupElement).label))).toEqual([
      'Extrato da conta',
      'Fatura do cartão',
    ]);
    expect(await chosenLabel(card.getByLabel('Categoria das entradas'))).toBe('Cadastre categorias antes');
    expect(await chosenLabel(card.getByLabel('Categoria das saídas'))).toBe('Outros');
    const previewButton = card.getByRole('button', { name: 'Ver prévia' });
    expect(await previewButton.isDisabled()).toBe(true);
    await card.getByText('Depois de importar, ajuste a categoria de cada lançamento em Lançamentos, se quiser.').waitFor();

    await target.selectOption({ label: 'Fatura do Visa' });
    expect(await card.getByLabel('Categoria das entradas').count()).toBe(0);
    expect(await card.getByLabel('Categoria das saídas').count()).toBe(0);
    expect(await chosenLabel(card.getByLabel('Categoria das compras'))).toBe('Outros');
    await card.getByText(/^Fatura do cartão: compras já lançadas ficam conferidas, as novas viram compras \("PARC 03\/10" vira/).waitFor();
    expect(await previewButton.isDisabled()).toBe(false);
    await page.context().close();
    ids.salary = await category('Salário', 'income');
  });

  it('previews every line, imports the new one and checks off the one entered by hand', async () => {
    await expense('Padaria do Zé', 2500, '2025-01-10');
    const { page, sent } = await openData();
    const card = importCard(page);
    const path = file(
      'extrato.csv',
      '10/01/2025;PADARIA ZE;-25,00\n11/01/2025;MERCADO <b>BOM</b>;-80,50\n12/01/2025;TARIFA;0,00\n32/01/2025;ERRO;-1,00\n',
    );
    await answerDialog(page, 'open_dialog', path);
    await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await card.getByText('extrato.csv', { exact: true }).waitFor();
    expect(sent.find((s) => s.command === 'inspect_import_file')!.args).toEqual({ path });

    // A file that starts with a date has numbered columns and no header.
    const sample = card.getByRole('region', { name: 'Primeiras linhas do arquivo' });
    expect(await sample.locator('th').allTextContents()).toEqual(['Coluna 1', 'Coluna 2', 'Coluna 3']);
    expect(await sample.locator('tbody tr').count()).toBe(4);
    expect(await chosenLabel(card.getByLabel('Data', { exact: true }))).toBe('Coluna 1');
    expect(await chosenLabel(card.getByLabel('Descrição'))).toBe('Coluna 2');
    expect(await chosenLabel(card.getByLabel('Valor', { exact: true }))).toBe('Coluna 3');
    expect(await chosenLabel(card.getByLabel('Categoria das entradas'))).toBe('Salário');

    await card.getByRole('button', { name: 'Ver prévia' }).click();
    const summary = '1 novos · 1 já lançados à mão (ficam conferidos) · 0 já importados · 2 não entram';
    await card.getByText(summary, { exact: true }).waitFor();
    const previewed = sent.find((s) => s.command === 'preview_import')!.args;
    expect(previewed).toEqual({
      path,
      layout: {
        delimiter: ';',
        hasHeader: false,
        dateColumn: 0,
        descriptionColumn: 1,
        amountColumn: 2,
        creditColumn: null,
        debitColumn: null,
        invertSign: false,
      },
      target: { accountId: ids.nubank, creditCardId: null, incomeCategoryId: ids.salary, expenseCategoryId: ids.others },
      offset: 0,
      limit: 200,
    });
    const table = card.getByRole('region', { name: 'Prévia da importação' });
    expect(await table.locator('th').allTextContents()).toEqual(['Linha', 'Data', 'Descrição', 'Valor', 'Categoria', 'Situação']);
    const cells = async (n: number) => table.locator('tbody tr').nth(n).locator('td').allTextContents();
    expect(await cells(0)).toEqual(['1', '10/01/2025', 'PADARIA ZE', '−R$ 25,00', '', 'Já lançado Padaria do Zé em 10/01/2025']);
    expect(await cells(1)).toEqual(['2', '11/01/2025', 'MERCADO <b>BOM</b>', '−R$ 80,50', 'Outros', 'Novo']);
    expect((await cells(2)).slice(0, 4)).toEqual(['3', '12/01/2025', 'TARIFA', 'R$ 0,00']);
    expect((await cells(2))[5]).toBe('Não entra valor zero');
    expect(await cells(3)).toEqual(['4', '—', '—', '—', '—', 'Não lida data não reconhecida']);
    expect(await table.locator('b').count()).toBe(0);
    expect(await card.getByRole('link', { name: 'Gerenciar regras' }).getAttribute('href')).toBe('#/configuracoes/regras');

    // A change of the layout drops the preview; asking again brings it back.
    await card.getByLabel('Inverter sinal (gastos aparecem positivos no arquivo)').check();
    await card.getByText(summary).waitFor({ state: 'detached' });
    await card.getByLabel('Inverter sinal (gastos aparecem positivos no arquivo)').uncheck();
    await card.getByRole('button', { name: 'Ver prévia' }).click();
    const run = card.getByRole('button', { name: 'Importar 1 lançamento e conferir 1' });
    await run.click();
    await card.getByText('1 lançamento importado · 1 já lançados à mão, agora conferidos · 2 ficaram de fora.', { exact: true }).waitFor();
    const { offset: _offset, limit: _limit, ...settings } = previewed;
    expect(sent.find((s) => s.command === 'run_import')!.args).toEqual(settings);
    expect(await card.getByText(summary).count()).toBe(0);

    const entries = await valmora.api<{ description: string; reconciled: boolean }[]>('list_transactions', {
      filter: { from: '2025-01-01', to: '2025-01-31' },
    });
    expect(entries.map((e) => [e.description, e.reconciled]).sort()).toEqual([
      ['MERCADO <b>BOM</b>', true],
      ['Padaria do Zé', true],
    ]);

    // Again: nothing new, and the button still checks off what is there.
    await card.getByRole('button', { name: 'Ver prévia' }).click();
    await card.getByText('0 novos · 1 já lançados à mão (ficam conferidos) · 1 já importados · 2 não entram', { exact: true }).waitFor();
    expect(await card.getByRole('button', { name: 'Importar 0 lançamentos e conferir 2' }).isDisabled()).toBe(false);
    await card.getByRole('button', { name: 'Voltar' }).click();
    await card.getByRole('button', { name: 'Ver prévia' }).waitFor();
    await page.context().close();
  });

  it('gives a two-column file the last column as the amount and shows a refused file under the card', async () => {
    const { page, sent } = await openData();
    const card = importCard(page);
    await answerDialog(page, 'open_dialog', file('duas.csv', '10/01/2025;-25\n11/01/2025;-30,10\n'));
    await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await card.getByText('duas.csv', { exact: true }).waitFor();
    expect(await chosenLabel(card.getByLabel('Descrição'))).toBe('Coluna 2');
    expect(await chosenLabel(card.getByLabel('Valor', { exact: true }))).toBe('Coluna 2');
    await card.getByRole('button', { name: 'Ver prévia' }).click();
    await card.getByText(/^\d novos · /).waitFor();
    const layout = sent.find((s) => s.command === 'preview_import')!.args.layout as Record<string, unknown>;
    expect([layout.hasHeader, layout.descriptionColumn, layout.amountColumn]).toEqual([false, 1, 1]);

    // Credit and debit apart: the amount column becomes the credit column.
    await card.getByLabel('Crédito e débito em colunas separadas').check();
    expect(await chosenLabel(card.getByLabel('Crédito', { exact: true }))).toBe('Coluna 2');
    expect(await chosenLabel(card.getByLabel('Débito', { exact: true }))).toBe('—');
    expect(await card.getByText(/^\d novos · /).count()).toBe(0);

    await answerDialog(page, 'open_dialog', file('vazio.csv', '\n\n'));
    await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await card.getByRole('alert').filter({ hasText: 'O arquivo está vazio' }).waitFor();
    await card.getByText('duas.csv', { exact: true }).waitFor();
    expect(await chosenLabel(card.getByLabel('Crédito', { exact: true }))).toBe('Coluna 2');
    await page.context().close();
  });
});

/**
 * A statement of `count` lines of 2024, one expense a line with its own amount: line n (from 1)
 * is dated within the year and costs n centavos plus R$ 1,00; the lines in `zero` have the value
 * zero and those in `unreadable` a date that does not exist.
 */
function bigStatement(count: number, zero: number[] = [], unreadable: number[] = []): string {
  const lines: string[] = [];
  for (let n = 1; n <= count; ++n) {
    const day = String(1 + (n % 28)).padStart(2, '0');
    const month = String(2 + (n % 10)).padStart(2, '0');
    const date = unreadable.includes(n) ? `31/02/2024` : `${day}/${month}/2024`;
    const cents = 100 + n;
    const amount = zero.includes(n) ? '0,00' : `-${Math.floor(cents / 100)},${String(cents % 100).padStart(2, '0')}`;
    lines.push(`${date};COMPRA ${n};${amount}`);
  }
  return `${lines.join('\n')}\n`;
}

describe('a large statement\'s preview', () => {
  it('shows the whole file\'s counts at once and its lines a part at a time, every line reachable', async () => {
    const { page, sent } = await openData();
    const card = importCard(page);
    await answerDialog(page, 'open_dialog', file('grande.csv', bigStatement(1250, [1207], [1243, 1250])));
    await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await card.getByText('grande.csv', { exact: true }).waitFor();
    await card.getByRole('button', { name: 'Ver prévia' }).click();
    await card.getByText('1247 novos · 0 já lançados à mão (ficam conferidos) · 0 já importados · 3 não entram', { exact: true }).waitFor();
    const table = card.getByRole('region', { name: 'Prévia da importação' });
    const parts = card.getByRole('navigation', { name: 'Partes da prévia' });
    await parts.getByText('Linhas 1 a 200 de 1.250', { exact: true }).waitFor();
    expect(await table.locator('tbody tr').count()).toBe(200);
    expect(await parts.getByRole('button', { name: 'Anteriores' }).isDisabled()).toBe(true);
    expect(await card.getByRole('button', { name: 'Importar 1247 lançamentos' }).isDisabled()).toBe(false);

    // Part after part, every line of the file comes once, with its status and reason.
    const seen = new Map<number, string>();
    for (let part = 0; ; ++part) {
      const first = part * 200 + 1;
      await parts.getByText(`Linhas ${first.toLocaleString('pt-BR')} a ${Math.min(first + 199, 1250).toLocaleString('pt-BR')} de 1.250`, { exact: true }).waitFor();
      const rows = await table.locator('tbody tr').evaluateAll((trs) =>
        trs.map((tr) => [...tr.querySelectorAll('td')].map((c) => (c.textContent ?? '').trim())),
      );
      expect(rows.length).toBeLessThanOrEqual(200);
      for (const cells of rows) {
        expect(seen.has(Number(cells[0]))).toBe(false);
        seen.set(Number(cells[0]), cells[5]);
      }
      const next = parts.getByRole('button', { name: 'Próximas' });
      if (await next.isDisabled()) break;
      await next.click();
    }
    expect([...seen.keys()].sort((a, b) => a - b)).toEqual(Array.from({ length: 1250 }, (_, i) => i + 1));
    expect(seen.get(1)).toBe('Novo');
    expect(seen.get(1207)).toBe('Não entra valor zero');
    expect(seen.get(1243)).toBe('Não lida data não reconhecida');
    expect(seen.get(1250)).toBe('Não lida data não reconhecida');
    // The unreadable lines follow the read ones, at the end of the last part.
    expect(await table.locator('tbody tr').last().locator('td').first().textContent()).toBe('1250');

    await parts.getByRole('button', { name: 'Primeiras' }).click();
    await parts.getByText('Linhas 1 a 200 de 1.250', { exact: true }).waitFor();
    await parts.getByRole('button', { name: 'Últimas' }).click();
    await parts.getByText('Linhas 1.201 a 1.250 de 1.250', { exact: true }).waitFor();
    expect(sent.filter((s) => s.command === 'preview_import').every((s) => s.args.limit === 200)).toBe(true);

    // Whatever part is shown, the import books the whole file.
    await card.getByRole('button', { name: 'Importar 1247 lançamentos' }).click();
    await card.getByText('1247 lançamentos importados · 3 ficaram de fora.', { exact: true }).waitFor();
    expect(sent.find((s) => s.command === 'run_import')!.args).not.toHaveProperty('limit');
    await page.context().close();
  });

  it('keeps the page and its menu answering with a preview of 60,000 lines', async () => {
    const { page } = await openData();
    const card = importCard(page);
    await answerDialog(page, 'open_dialog', file('enorme.csv', bigStatement(60_000)));
    await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
    await card.getByText('enorme.csv', { exact: true }).waitFor();
    await card.getByRole('button', { name: 'Ver prévia' }).click();
    await card.getByText(/^\d+ novos · /).waitFor();
    await card.getByText('Linhas 1 a 200 de 60.000', { exact: true }).waitFor();
    expect(await page.locator('tbody tr').count()).toBeLessThanOrEqual(205);

    // The menu answers, and the page it leads to shows.
    await mainMenu(page).getByRole('link', { name: 'Lançamentos', exact: true }).click();
    await pageTitle(page, 'Lançamentos');
    await page.goBack();
    await pageTitle(page, 'Importar e exportar');
    await page.context().close();
  });
});

describe('export card', () => {
  it('exports last month to the chosen file', async () => {
    await expense('Presente de Natal', 12000, '2024-12-20');
    const { page, dialogs, sent } = await openData();
    const card = exportCard(page);
    await card.getByText('01/01/2025 a 31/01/2025', { exact: true }).waitFor();
    await card.getByLabel('Período').selectOption({ label: 'Mês passado' });
    await card.getByText('01/12/2024 a 31/12/2024', { exact: true }).waitFor();

    // Own dates start from the preset before; an empty one stops the export.
    await card.getByLabel('Período').selectOption({ label: 'Escolher datas' });
    expect(await card.getByLabel('De', { exact: true }).inputValue()).toBe('2024-12-01');
    expect(await card.getByLabel('Até', { exact: true }).inputValue()).toBe('2024-12-31');
    const button = card.getByRole('button', { name: 'Exportar…' });
    await card.getByLabel('Até', { exact: true }).fill('');
    expect(await button.isDisabled()).toBe(true);
    await card.getByLabel('Até', { exact: true }).fill('2024-12-31');
    expect(await button.isDisabled()).toBe(false);

    // A cancelled dialog writes nothing.
    await answerDialog(page, 'save_dialog', null);
    await button.click();
    await expect.poll(() => dialogs.length).toBe(1);
    expect(dialogs[0]).toEqual({
      defaultName: 'valmora-lancamentos-2024-12-01-a-2024-12-31.xlsx',
      filters: [{ name: 'Planilha do Excel', extensions: ['xlsx'] }],
    });
    expect(sent.filter((s) => s.command === 'export_transactions')).toHaveLength(0);

    const target = join(folder, 'dezembro.xlsx');
    await answerDialog(page, 'save_dialog', target);
    await button.click();
    const done = card.getByRole('status').filter({ hasText: `1 lançamento exportado para ${target}` });
    await done.waitFor();
    expect(sent.find((s) => s.command === 'export_transactions')!.args).toEqual({
      filter: { from: '2024-12-01', to: '2024-12-31', includeCancelled: false },
      format: 'xlsx',
      path: target,
    });
    expect(existsSync(target)).toBe(true);

    await card.getByLabel('CSV').check();
    await card.getByLabel('Incluir cancelados').check();
    await answerDialog(page, 'save_dialog', join(folder, 'sem-pasta', 'x.csv'));
    await button.click();
    await card.getByRole('alert').filter({ hasText: /^Erro de arquivo/ }).waitFor();
    expect(dialogs[dialogs.length - 1]).toEqual({
      defaultName: 'valmora-lancamentos-2024-12-01-a-2024-12-31.csv',
      filters: [{ name: 'CSV', extensions: ['csv'] }],
    });
    expect(await done.count()).toBe(0);
    await page.context().close();
  });
});

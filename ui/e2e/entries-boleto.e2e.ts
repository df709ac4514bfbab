// The boleto card of the entries page on a fixed day (15 January 2025, for the program and for
// the page): an Itaú barcode of R$ 150,00 read on its 44th digit, the planned expense on its due
// date with the copy button of its row, the warning and the refusal of a boleto already entered,
// and a boleto without a value.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}
type Named = { id: string; name: string };

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-01-15T12:00:00-03:00');
// Itaú (341), due factor 1016 (10/03/2025), R$ 150,00; its typeable line is LINE.
const BARCODE = '34195101600000150001090000123451234567890000';
const LINE = '34191090080012345123945678900007510160000015000';
// The same bank and date without a value.
const NO_VALUE = '34199101600000000001090000123451234567890000';

async function account(name: string): Promise<void> {
  await valmora.api('create_account', {
    input: {
      name,
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance: 0,
      initialBalanceDate: '2024-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
}

async function category(name: string, parentId: string | null = null): Promise<string> {
  const list = await valmora.api<Named[]>('create_category', { input: { name, kind: 'expense', parentId } });
  return list.find((c) => c.name === name)!.id;
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-01-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  await account('Nubank');
  await account('Itaú');
  const home = await category('Moradia');
  await category('Água', home);
  await category('Alimentação');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openEntries(): Promise<{ page: Page; sent: Sent[] }> {
  const { page } = await openPage(browser, { permissions: ['clipboard-read', 'clipboard-write'] });
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/lancamentos`);
  await applicationShown(page);
  await pageTitle(page, 'Lançamentos');
  return { page, sent };
}

async function openCard(page: Page): Promise<Locator> {
  await page.getByRole('button', { name: 'Boleto', exact: true }).click();
  const card = page.locator('.vm-boleto');
  await card.getByText('Boleto a pagar').waitFor();
  return card;
}

function rows(page: Page, description: string): Locator {
  return page.locator('.vm-entry-row').filter({ has: page.getByText(description, { exact: true }) });
}

describe('boleto card', () => {
  it('reads a barcode on its 44th digit and makes a planned expense whose code the row copies', async () => {
    const { page, sent } = await openEntries();
    expect(await page.getByRole('button', { name: 'Boleto', exact: true }).getAttribute('title')).toBe('Lançar um boleto pela linha digitável');
    const card = await openCard(page);
    const box = card.getByLabel('Linha digitável ou código de barras');
    expect(await box.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await page.getByRole('button', { name: 'Boleto', exact: true }).count()).toBe(0);

    // 43 digits, dotted as a line is, send nothing; the button waits for a reading.
    await box.fill(`${BARCODE.slice(0, 20)}. ${BARCODE.slice(20, 43)}`);
    await box.press('End');
    expect(sent.filter((s) => s.command === 'read_boleto')).toHaveLength(0);
    expect(await card.getByRole('button', { name: 'Lançar previsto' }).isDisabled()).toBe(true);

    await box.press(BARCODE[43]);
    await card.getByText('Boleto bancário · Itaú · R$ 150,00 · vence em 10/03/2025', { exact: true }).waitFor();
    await card.getByText('34191.09008 00123.451239 45678.900007 5 10160000015000').waitFor();
    const read = sent.filter((s) => s.command === 'read_boleto');
    expect(read).toHaveLength(1);
    expect(read[0].args).toEqual({ code: `${BARCODE.slice(0, 20)}. ${BARCODE.slice(20)}`, today: '2025-01-15' });
    expect(await card.getByLabel('Descrição').inputValue()).toBe('Boleto Itaú');
    expect(await card.getByLabel('Valor (R$)').inputValue()).toBe('150,00');
    expect(await card.getByLabel('Vencimento').inputValue()).toBe('2025-03-10');
    const accountList = card.getByLabel('Pagar pela conta');
    expect(await accountList.locator('option').allTextContents()).toEqual(['Itaú', 'Nubank']);
    expect(await accountList.evaluate((e) => (e as HTMLSelectElement).selectedOptions[0].textContent)).toBe('Itaú');
    expect(await card.getByLabel('Categoria').locator('option').allTextContents()).toEqual([
      'Escolha…',
      'Alimentação',
      'Moradia',
      'Moradia › Água',
    ]);

    await card.getByRole('button', { name: 'Lançar previsto' }).click();
    await card.getByRole('alert').filter({ hasText: 'Escolha a categoria.' }).waitFor();
    await card.getByLabel('Categoria').selectOption({ label: 'Moradia › Água' });
    await card.getByRole('button', { name: 'Lançar previsto' }).click();

    await page.getByRole('status').filter({ hasText: 'Boleto lançado como previsto para 10/03/2025.' }).waitFor();
    await card.waitFor({ state: 'detached' });
    await page.getByText('Março de 2025', { exact: true }).waitFor();
    const created = sent.find((s) => s.command === 'create_boleto')!;
    expect(created.args).toMatchObject({
      input: { code: LINE, description: 'Boleto Itaú', amount: 15000, dueDate: '2025-03-10', allowDuplicate: false },
      today: '2025-01-15',
    });
    const row = rows(page, 'Boleto Itaú');
    await row.getByText('Previsto', { exact: true }).waitFor();
    await row.getByText('Moradia › Água · Itaú').waitFor();

    const copy = row.getByRole('button', { name: 'Copiar o código do boleto' });
    await copy.click();
    const copied = row.getByRole('button', { name: 'Copiado' });
    await copied.waitFor();
    expect(await copied.getAttribute('title')).toBe('Copiado');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(LINE);
    await row.getByRole('button', { name: 'Copiar o código do boleto' }).waitFor();

    await page.getByRole('button', { name: 'Ok' }).click();
    expect(await page.getByText('Boleto lançado como previsto para 10/03/2025.').count()).toBe(0);
    await page.context().close();
  });

  it('warns about a boleto already entered and enters it again only when told to', async () => {
    const { page } = await openEntries();
    const card = await openCard(page);
    await card.getByLabel('Linha digitável ou código de barras').fill(LINE);
    await card.getByText('Atenção: este boleto já foi lançado — Boleto Itaú (10/03/2025).', { exact: true }).waitFor();
    await card.getByLabel('Categoria').selectOption({ label: 'Moradia › Água' });
    await card.getByRole('button', { name: 'Lançar previsto' }).click();
    await card.getByRole('alert').filter({ hasText: 'Este boleto já foi lançado: Boleto Itaú (10/03/2025)' }).waitFor();

    await card.getByRole('button', { name: 'Lançar mesmo assim' }).click();
    await page.getByRole('status').filter({ hasText: 'Boleto lançado como previsto para 10/03/2025.' }).waitFor();
    await page.getByText('Março de 2025', { exact: true }).waitFor();
    await expect.poll(() => rows(page, 'Boleto Itaú').count()).toBe(2);
    await page.context().close();
  });

  it('keeps a typed description, asks for a missing value and shows a failed reading', async () => {
    const { page, sent } = await openEntries();
    const card = await openCard(page);
    await card.getByLabel('Descrição').fill('Condomínio de março');
    const box = card.getByLabel('Linha digitável ou código de barras');
    await box.fill(NO_VALUE);
    await card.getByText('Boleto bancário · Itaú · vence em 10/03/2025', { exact: true }).waitFor();
    expect(await card.getByLabel('Descrição').inputValue()).toBe('Condomínio de março');
    expect(await card.getByLabel('Valor (R$)').inputValue()).toBe('');
    expect(await card.getByText(/^Atenção/).count()).toBe(0);
    await card.getByRole('button', { name: 'Lançar previsto' }).click();
    await card.getByRole('alert').filter({ hasText: 'Informe o valor em reais.' }).waitFor();

    await card.getByLabel('Valor (R$)').fill('80,00');
    await card.getByLabel('Vencimento').fill('');
    await card.getByRole('button', { name: 'Lançar previsto' }).click();
    await card.getByRole('alert').filter({ hasText: 'Informe o vencimento.' }).waitFor();

    // One digit changed: the reading goes and the refusal stands under the box.
    await box.fill(`${NO_VALUE.slice(0, 43)}1`);
    await card
      .getByRole('alert')
      .filter({ hasText: 'Código do boleto inválido: confira os números (algum dígito pode ter sido trocado)' })
      .waitFor();
    expect(await card.getByText(/^Boleto bancário/).count()).toBe(0);
    expect(await card.getByRole('button', { name: 'Lançar previsto' }).isDisabled()).toBe(true);
    expect(sent.filter((s) => s.command === 'create_boleto')).toHaveLength(0);

    await card.getByRole('button', { name: 'Cancelar' }).click();
    await card.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Boleto', exact: true }).waitFor();
    await page.context().close();
  });

  it('drops the answer to a text that changed since', async () => {
    const { page } = await openEntries();
    let release = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    let first = true;
    let delivered: Promise<void> = Promise.resolve();
    await page.route('**/ipc/api', async (route) => {
      if ((route.request().postDataJSON() as Sent).command === 'read_boleto' && first) {
        first = false;
        const response = await route.fetch();
        delivered = held.then(() => route.fulfill({ response }));
        return;
      }
      await route.continue();
    });
    const card = await openCard(page);
    const box = card.getByLabel('Linha digitável ou código de barras');
    await box.fill(BARCODE);
    await expect.poll(() => first).toBe(false);
    await box.fill(NO_VALUE);
    await card.getByText('Boleto bancário · Itaú · vence em 10/03/2025', { exact: true }).waitFor();
    release();
    await delivered;
    // A reading that fails after the late answer arrived: nothing of the late answer shows.
    await box.fill(`${NO_VALUE.slice(0, 43)}1`);
    await card.getByRole('alert').filter({ hasText: /^Código do boleto inválido/ }).waitFor();
    expect(await card.getByLabel('Valor (R$)').inputValue()).toBe('');
    expect(await card.getByText(/^Boleto bancário/).count()).toBe(0);
    await page.context().close();
  });
});

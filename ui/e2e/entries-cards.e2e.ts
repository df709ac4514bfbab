// Card purchases and projects in the entry form, on a fixed day (15 December 2025, for the program
// and for the page), in personal use: a purchase in installments previewed as it is typed (a late
// preview never replaces a newer one), saved into a project; a purchase past the card's limit with
// its notice; an existing purchase edited with its amount, date, installments and card locked, and
// cancelled with its installments.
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
const ids: Record<string, string> = {};

const TODAY = new Date('2025-12-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-12-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const accounts = await valmora.api<{ accounts: Named[] }>('create_account', {
    input: {
      name: 'Itaú',
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance: 0,
      initialBalanceDate: '2024-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  ids.itau = accounts.accounts[0]!.id;
  const cards = await valmora.api<{ cards: Named[] }>('create_card', {
    input: { name: 'Roxinho', creditLimit: 50000, closingDay: 25, dueDay: 5, paymentAccountId: ids.itau, businessDays: false },
  });
  ids.card = cards.cards[0]!.id;
  const categories = await valmora.api<Named[]>('create_category', { input: { name: 'Casa', kind: 'expense', parentId: null } });
  ids.home = categories.find((c) => c.name === 'Casa')!.id;
  const projects = await valmora.api<Named[]>('create_project', {
    input: { name: 'Reforma', budget: null, startDate: null, endDate: null, notes: null },
  });
  ids.reform = projects.find((p) => p.name === 'Reforma')!.id;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openEntries(before?: (page: Page) => Promise<void>) {
  const { page } = await openPage(browser);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  if (before) await before(page);
  await page.goto(`${valmora.url}#/lancamentos`);
  await applicationShown(page);
  await pageTitle(page, 'Lançamentos');
  return { page, sent };
}

function row(page: Page, description: string): Locator {
  return page.locator('.vm-entry-row').filter({ has: page.getByText(description, { exact: true }) });
}

/** Whether a request asks the preview of a purchase in `n` installments. */
function isPreviewOf(url: string, body: unknown, n: number): boolean {
  const sent = body as Sent;
  return url.endsWith('/ipc/api') && sent.command === 'preview_card_purchase' && (sent.args.input as { installments: number }).installments === n;
}

/** The preview's rows as text, cell by cell. */
async function previewRows(page: Page): Promise<string[][]> {
  const table = page.getByRole('table', { name: 'Prévia das parcelas' });
  return table.locator('tbody tr').evaluateAll((rows) =>
    rows.map((r) => Array.from(r.querySelectorAll('td')).map((td) => td.textContent ?? '')),
  );
}

describe('card purchases in the entry form', () => {
  it('previews the installments as typed, keeping the newest answer, and saves the purchase into a project', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const { page, sent } = await openEntries(async (p) => {
      await p.route('**/ipc/api', async (route) => {
        const body = route.request().postDataJSON() as Sent;
        const input = body.args?.input as { installments?: number } | undefined;
        if (body.command === 'preview_card_purchase' && input?.installments === 2) await held;
        await route.continue();
      });
    });
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Geladeira');
    await page.getByLabel('Valor (R$)').fill('100,00');
    const source = page.getByLabel('Pagar com');
    expect(await source.locator('optgroup[label="Cartões de crédito"] option').allTextContents()).toEqual(['Cartão Roxinho']);
    await source.selectOption({ label: 'Cartão Roxinho' });
    expect(await page.getByLabel('Valor total (R$)').inputValue()).toBe('100,00');
    await page.getByLabel('Data da compra').waitFor();
    expect(await page.getByText('Previsto — ainda não aconteceu').count()).toBe(0);
    const installments = page.getByLabel('Parcelas');
    expect(await installments.locator('option').count()).toBe(48);
    expect(await installments.locator('option').first().textContent()).toBe('À vista');
    await page.getByRole('table', { name: 'Prévia das parcelas' }).waitFor();
    expect(await previewRows(page)).toEqual([['à vista', 'jan/2026', '05/01/2026', 'R$ 100,00']]);

    // The answer for 2x is held back until the one for 3x is shown: it must not replace it.
    await installments.selectOption({ label: '2x' });
    await page.waitForRequest((r) => isPreviewOf(r.url(), r.postDataJSON(), 2));
    await installments.selectOption({ label: '3x' });
    await page.getByRole('table', { name: 'Prévia das parcelas' }).locator('tbody tr').nth(2).waitFor();
    const late = page.waitForResponse((r) => isPreviewOf(r.url(), r.request().postDataJSON(), 2));
    release();
    await late;
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
    expect(await previewRows(page)).toEqual([
      ['1/3', 'jan/2026', '05/01/2026', 'R$ 33,34'],
      ['2/3', 'fev/2026', '05/02/2026', 'R$ 33,33'],
      ['3/3', 'mar/2026', '05/03/2026', 'R$ 33,33'],
    ]);
    await page.getByText('Disponível depois da compra: R$ 400,00').waitFor();

    await page.getByLabel('Categoria').selectOption({ label: 'Casa' });
    await page.getByLabel('Projeto').selectOption({ label: 'Reforma' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    const bought = row(page, 'Geladeira');
    await bought.getByText('Casa · Roxinho em 3x').waitFor();
    await bought.getByText('Reforma', { exact: true }).waitFor();
    expect(await bought.locator('.vm-entry-amount').textContent()).toBe('\u2212R$ 100,00');
    const created = sent.find((s) => s.command === 'create_card_purchase')!.args.input;
    expect(created).toEqual({
      creditCardId: ids.card,
      description: 'Geladeira',
      amount: 10000,
      date: '2025-12-15',
      categoryId: ids.home,
      responsibleUserId: null,
      installments: 3,
      splits: [],
      tags: [],
    });
    const assigned = sent.find((s) => s.command === 'assign_project')!.args;
    expect(assigned).toEqual({ transactionIds: [expect.any(String)], projectId: ids.reform });
    expect(sent.filter((s) => s.command === 'create_transaction')).toHaveLength(0);
    await page.context().close();
  });

  it('closes the form when the entry is saved but its project is refused, so it is never booked twice', async () => {
    const { page, sent } = await openEntries(async (p) => {
      await p.route('**/ipc/api', async (route) => {
        const body = route.request().postDataJSON() as Sent;
        if (body.command !== 'assign_project') return route.continue();
        await route.fulfill({
          status: 400,
          contentType: 'application/json',
          body: JSON.stringify({ code: 'NOT_FOUND', message: 'projeto não encontrado' }),
        });
      });
    });
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Tinta');
    await page.getByLabel('Valor (R$)').fill('80,00');
    await page.getByLabel('Pagar com').selectOption({ label: 'Itaú' });
    await page.getByLabel('Categoria').selectOption({ label: 'Casa' });
    await page.getByLabel('Projeto (opcional)', { exact: true }).selectOption({ label: 'Reforma' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    await page.getByRole('status').filter({ hasText: 'Lançamento salvo, mas sem o projeto: Projeto não encontrado' }).waitFor();
    await row(page, 'Tinta').waitFor();
    expect(await page.getByRole('button', { name: 'Lançar' }).count()).toBe(0);
    expect(sent.filter((s) => s.command === 'create_transaction')).toHaveLength(1);
    await page.context().close();
  });

  it('saves a purchase past the limit with its notice', async () => {
    const { page } = await openEntries();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Sofá');
    await page.getByLabel('Pagar com').selectOption({ label: 'Cartão Roxinho' });
    await page.getByLabel('Valor total (R$)').fill('600,00');
    await page.getByText('acima do limite. A compra pode ser registrada mesmo assim.').waitFor();
    await page.getByLabel('Categoria').selectOption({ label: 'Casa' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    const notice = page.getByRole('status').filter({ hasText: 'Compra registrada. Roxinho está acima do limite.' });
    await notice.waitFor();
    await row(page, 'Sofá').waitFor();
    // A warning, in amber, not the notice of something done.
    expect(await notice.getAttribute('class')).toContain('vm-entries-notice-warning');
    await notice.getByRole('button', { name: 'Ok' }).click();
    await notice.waitFor({ state: 'detached' });

    // Another purchase past the limit, then an ordinary entry: the notice goes with it.
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Mesa');
    await page.getByLabel('Pagar com').selectOption({ label: 'Cartão Roxinho' });
    await page.getByLabel('Valor total (R$)').fill('50,00');
    await page.getByLabel('Categoria').selectOption({ label: 'Casa' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    await notice.waitFor();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Café');
    await page.getByLabel('Pagar com').selectOption({ label: 'Itaú' });
    await page.getByLabel('Valor (R$)').fill('5,00');
    await page.getByLabel('Categoria').selectOption({ label: 'Casa' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    await row(page, 'Café').waitFor();
    await notice.waitFor({ state: 'detached' });
    await page.context().close();
  });

  it('edits a purchase with amount, date, installments and card locked, then cancels it whole', async () => {
    const { page, sent } = await openEntries();
    const bought = row(page, 'Geladeira');
    await bought.getByRole('button', { name: 'Editar' }).click();
    const form = page.locator('.vm-entry-row-editing');
    expect(await form.getByRole('button', { name: 'Despesa' }).isDisabled()).toBe(false);
    expect(await form.getByRole('button', { name: 'Receita' }).isDisabled()).toBe(true);
    expect(await form.getByRole('button', { name: 'Transferência' }).isDisabled()).toBe(true);
    for (const label of ['Valor total (R$)', 'Data da compra', 'Pagar com', 'Parcelas']) {
      expect(await form.getByLabel(label).isDisabled()).toBe(true);
    }
    expect(await form.getByLabel('Parcelas').inputValue()).toBe('3');
    await form.getByText('Valor, data e parcelas de uma compra no cartão não mudam: para isso, cancele a compra e lance de novo.').waitFor();
    expect(await form.getByRole('table', { name: 'Prévia das parcelas' }).count()).toBe(0);
    expect(await form.getByLabel('Projeto').inputValue()).toBe(ids.reform);
    await form.getByLabel('Descrição').fill('Geladeira nova');
    await form.getByLabel('Projeto').selectOption({ label: 'Sem projeto' });
    await form.getByRole('button', { name: 'Salvar' }).click();
    const edited = row(page, 'Geladeira nova');
    await edited.getByText('Casa · Roxinho em 3x').waitFor();
    await edited.getByText('Reforma', { exact: true }).waitFor({ state: 'detached' });
    const update = sent.find((s) => s.command === 'update_card_purchase')!.args;
    expect(update.changes).toEqual({ description: 'Geladeira nova', categoryId: ids.home, responsibleUserId: null, splits: [], tags: [] });
    const cleared = sent.findIndex((s) => s.command === 'assign_project');
    expect(sent[cleared]!.args).toMatchObject({ projectId: null });
    expect(cleared).toBeLessThan(sent.findIndex((s) => s.command === 'update_card_purchase'));

    await edited.getByRole('button', { name: 'Cancelar', exact: true }).click();
    await edited.getByRole('button', { name: 'Cancelar compra e parcelas' }).click();
    await row(page, 'Geladeira nova').waitFor({ state: 'detached' });
    expect(sent.filter((s) => s.command === 'cancel_card_purchase').map((s) => s.args.id)).toEqual([update.id]);
    expect(sent.filter((s) => s.command === 'cancel_transaction')).toHaveLength(0);
    await page.context().close();
  });
});

describe('card names', () => {
  it('writes "Cartão" before a card only when its name does not already begin with the word', async () => {
    for (const name of ['Cartão Nubank', 'CARTAO Inter']) {
      await valmora.api('create_card', {
        input: { name, creditLimit: 100000, closingDay: 25, dueDay: 5, paymentAccountId: ids.itau, businessDays: false },
      });
    }
    const cards = await valmora.api<{ cards: Named[] }>('list_cards', {});
    await valmora.api('create_recurring', {
      input: {
        type: 'expense',
        description: 'Streaming',
        amount: 5590,
        frequency: 'monthly',
        intervalCount: 1,
        startDate: '2026-01-10',
        accountId: null,
        creditCardId: cards.cards.find((c) => c.name === 'Cartão Nubank')!.id,
        categoryId: ids.home,
      },
    });

    const { page } = await openEntries();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    const options = page.getByLabel('Pagar com').locator('optgroup[label="Cartões de crédito"] option');
    expect((await options.allTextContents()).sort()).toEqual(['CARTAO Inter', 'Cartão Nubank', 'Cartão Roxinho']);

    await page.evaluate(() => (window.location.hash = '#/lancamentos/recorrentes'));
    await pageTitle(page, 'Lançamentos recorrentes');
    const rule = page.locator('.vm-rec-row').filter({ has: page.getByText('Streaming', { exact: true }) });
    expect(await rule.locator('.vm-rec-line').first().textContent()).toBe('Todo mês · Cartão Nubank · Casa');
    await page.context().close();
  });
});

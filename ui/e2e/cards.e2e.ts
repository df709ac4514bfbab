// The cards page on a fixed day (15 December 2025, for the program and for the page), in personal
// use. Cards closing on the 10th and due on the 20th hold purchases of earlier months, so that the
// December invoice is closed and waits for its payment: the card form's checks, the use of the
// limit, deleting and archiving, paying in part and in installments, prepayments, bringing
// installments forward, paid invoices, refunds and a purchase past the limit.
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
interface Detail {
  invoices: { id: string | null; referenceMonth: string; installments: { transactionId: string; number: number }[] }[];
}

let valmora: Valmora;
let browser: Browser;
const ids: Record<string, string> = {};

const TODAY = new Date('2025-12-15T12:00:00-03:00');

async function card(name: string, creditLimit: number, minimumPercentBp = 1500): Promise<string> {
  const list = await valmora.api<{ cards: Named[] }>('create_card', {
    input: { name, creditLimit, closingDay: 10, dueDay: 20, paymentAccountId: ids.bank, businessDays: false, minimumPercentBp },
  });
  return list.cards.find((c) => c.name === name)!.id;
}

async function purchase(cardId: string, description: string, amount: number, date: string, installments = 1): Promise<string> {
  const made = await valmora.api<{ transactionId: string }>('create_card_purchase', {
    input: { creditCardId: cardId, description, amount, date, installments, categoryId: ids.home, responsibleUserId: null },
  });
  return made.transactionId;
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-12-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const accounts = await valmora.api<{ accounts: Named[] }>('create_account', {
    input: {
      name: 'Itaú',
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance: 1000000,
      initialBalanceDate: '2024-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  ids.bank = accounts.accounts[0]!.id;
  const categories = await valmora.api<Named[]>('create_category', { input: { name: 'Casa', kind: 'expense', parentId: null } });
  ids.home = categories.find((c) => c.name === 'Casa')!.id;

  ids.blue = await card('Azul', 100000);
  await purchase(ids.blue, 'Notebook', 100000, '2025-11-20');
  ids.green = await card('Verde', 200000);
  await purchase(ids.green, 'Bicicleta', 100001, '2025-11-20');
  ids.zero = await card('Zero', 0);
  await purchase(ids.zero, 'Padaria', 5000, '2025-12-12');
  ids.amber = await card('Âmbar', 100000);
  await purchase(ids.amber, 'Televisão', 85000, '2025-12-12');
  ids.over = await card('Estouro', 50000);
  await purchase(ids.over, 'Cama', 30000, '2025-12-12');
  ids.parts = await card('Parcelado', 5000000);
  await purchase(ids.parts, 'Geladeira', 1000000, '2025-10-20', 10);
  await purchase(ids.parts, 'Fogão', 1000000, '2025-10-20', 10);
  const parts = await valmora.api<Detail>('get_card', { id: ids.parts });
  const november = parts.invoices.find((i) => i.referenceMonth === '2025-11')!;
  await valmora.api('pay_invoice', {
    invoiceId: november.id,
    input: { accountId: ids.bank, date: '2025-12-15', amount: null, interest: null, iof: null, chargesCategoryId: null, planInstallments: null },
  });
  ids.refunds = await card('Estornos', 500000);
  ids.sofa = await purchase(ids.refunds, 'Sofá', 200000, '2025-12-01');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openCards(options: { viewport?: { width: number; height: number } } = {}) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/cartoes`);
  await applicationShown(page);
  await pageTitle(page, 'Cartões');
  await page.getByText('Em aberto nos cartões').waitFor();
  return { page, sent };
}

function cardRow(page: Page, name: string): Locator {
  return page.locator('.vm-card-row').filter({ has: page.getByRole('button', { name: `Abrir faturas de ${name}` }) });
}

async function openCard(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: `Abrir faturas de ${name}` }).click();
  await page.getByRole('button', { name: 'Todos os cartões' }).waitFor();
}

function invoice(page: Page, month: string): Locator {
  return page.locator('.vm-invoice').filter({ has: page.getByRole('heading', { name: new RegExp(`^Fatura de ${month}`) }) });
}

function installment(page: Page, month: string, description: string, number: string): Locator {
  return page
    .getByRole('list', { name: `Parcelas da fatura de ${month}` })
    .locator('.vm-installment')
    .filter({ has: page.getByText(description, { exact: false }) })
    .filter({ has: page.getByText(number, { exact: true }) });
}

const errorIn = (scope: Locator | Page, text: string) => scope.getByRole('alert').filter({ hasText: text });

describe('cards page', () => {
  it('checks the card form, reads the minimum as a percentage and shows it back', async () => {
    const { page, sent } = await openCards();
    await page.getByRole('button', { name: 'Novo cartão' }).click();
    const name = page.getByLabel('Nome');
    expect(await name.evaluate((e) => e === document.activeElement)).toBe(true);
    await name.fill('Prata');
    expect(await page.getByLabel('Pagamento mínimo (% da fatura)').inputValue()).toBe('15');
    const create = page.getByRole('button', { name: 'Criar cartão' });
    await page.getByLabel('Limite (R$)').fill('-1,00');
    await create.click();
    await errorIn(page, 'Informe o limite em reais, por exemplo 5.000,00.').waitFor();
    await page.getByLabel('Limite (R$)').fill('2.000,00');
    await create.click();
    await errorIn(page, 'Escolha a conta de onde sai o pagamento da fatura.').waitFor();
    await page.getByLabel('Conta de pagamento da fatura').selectOption({ label: 'Itaú' });
    await page.getByLabel('Pagamento mínimo (% da fatura)').fill('100,01');
    await create.click();
    await errorIn(page, 'O pagamento mínimo vai de 0% a 100% da fatura.').waitFor();
    expect(sent.filter((s) => s.command === 'create_card')).toHaveLength(0);
    await page.getByLabel('Pagamento mínimo (% da fatura)').fill('100');
    await create.click();
    await cardRow(page, 'Prata').waitFor();
    expect(sent.find((s) => s.command === 'create_card')!.args.input).toMatchObject({
      name: 'Prata',
      creditLimit: 200000,
      closingDay: 25,
      dueDay: 5,
      paymentAccountId: ids.bank,
      businessDays: true,
      minimumPercentBp: 10000,
    });

    for (const [typed, shown] of [
      ['15', '15'],
      ['15,5', '15,50'],
    ]) {
      await cardRow(page, 'Prata').getByRole('button', { name: 'Editar' }).click();
      await page.getByLabel('Pagamento mínimo (% da fatura)').fill(typed);
      await page.getByRole('button', { name: 'Salvar' }).click();
      await page.getByRole('button', { name: 'Salvar' }).waitFor({ state: 'detached' });
      await cardRow(page, 'Prata').getByRole('button', { name: 'Editar' }).click();
      expect(await page.getByLabel('Pagamento mínimo (% da fatura)').inputValue()).toBe(shown);
      await page.getByRole('button', { name: 'Cancelar' }).click();
    }
    await page.context().close();
  });

  it('shows the use of the limit: empty, amber and past the limit', async () => {
    const { page } = await openCards();
    const fill = (name: string) => cardRow(page, name).locator('.vm-usage-fill');
    expect(await fill('Zero').evaluate((e) => (e as HTMLElement).style.width)).toBe('0%');
    expect(await fill('Âmbar').getAttribute('class')).toContain('vm-usage-high');
    expect(await fill('Âmbar').evaluate((e) => (e as HTMLElement).style.width)).toBe('85%');
    await cardRow(page, 'Âmbar').getByText('Limite R$ 1.000,00 · usado R$ 850,00 · disponível R$ 150,00', { exact: true }).waitFor();
    expect(await cardRow(page, 'Âmbar').getByText('acima do limite').count()).toBe(0);
    await cardRow(page, 'Azul').getByText('fecha dia 10, vence dia 20', { exact: true }).waitFor();
    await cardRow(page, 'Azul').getByText('A pagar: fatura de dez/2025,').waitFor();
    expect(await cardRow(page, 'Azul').locator('.vm-invoice-badge').textContent()).toBe('Fechada');
    await page.context().close();
  });

  it('keeps a used card from deletion and archives it', async () => {
    const { page } = await openCards();
    const zero = cardRow(page, 'Zero');
    await zero.getByRole('button', { name: 'Excluir' }).click();
    await zero.getByText('Excluir Zero?').waitFor();
    await zero.getByRole('button', { name: 'Cancelar' }).click();
    await zero.getByRole('button', { name: 'Excluir' }).click();
    await zero.getByRole('group', { name: 'Excluir Zero?' }).getByRole('button', { name: 'Excluir' }).click();
    await errorIn(zero, 'Este cartão já foi usado e não pode ser excluído; arquive-o para escondê-lo sem perder o histórico').waitFor();
    await zero.getByRole('button', { name: 'Arquivar' }).click();
    const archived = page.getByRole('list', { name: 'Arquivados' });
    await archived.getByRole('button', { name: 'Abrir faturas de Zero' }).click();
    await page.getByText('Cartão arquivado: não recebe compras novas.').waitFor();
    expect(await page.getByRole('button', { name: 'Nova compra' }).count()).toBe(0);
    await page.getByRole('button', { name: 'Todos os cartões' }).click();
    await archived.getByRole('button', { name: 'Reativar' }).click();
    await page.getByRole('list', { name: 'Cartões ativos' }).getByRole('button', { name: 'Abrir faturas de Zero' }).waitFor();
    await page.context().close();
  });

  it('offers the minimum rounded up and pays in part, with the rest in installments', async () => {
    const { page, sent } = await openCards();
    await openCard(page, 'Verde');
    await invoice(page, 'dez/2025').getByRole('button', { name: 'Confirmar pagamento' }).click();
    await page.getByRole('button', { name: 'Pagar o mínimo (R$ 150,01)' }).click();
    expect(await page.getByLabel('Valor a pagar (R$)').inputValue()).toBe('150,01');
    await page.getByRole('button', { name: 'Todos os cartões' }).click();

    await openCard(page, 'Azul');
    const december = invoice(page, 'dez/2025');
    await december.getByRole('button', { name: 'Confirmar pagamento' }).click();
    expect(await page.getByLabel('Valor a pagar (R$)').inputValue()).toBe('1.000,00');
    await page.getByLabel('Valor a pagar (R$)').fill('400,00');
    await page.getByLabel('O que falta (R$ 600,00)').selectOption('3');
    await page.getByLabel('Juros (R$)').fill('10,00');
    const pay = page.getByRole('button', { name: 'Pagar a entrada e parcelar em 3x' });
    const answered = page.waitForResponse((r) => r.url().endsWith('/ipc/api') && (r.request().postDataJSON() as Sent).command === 'pay_invoice');
    await pay.click();
    await answered;
    expect(sent.find((s) => s.command === 'pay_invoice')!.args).toEqual({
      invoiceId: expect.any(String),
      input: { accountId: ids.bank, date: '2025-12-15', amount: 40000, interest: 1000, iof: 0, chargesCategoryId: null, planInstallments: 3 },
    });
    await page.context().close();
  });

  it('refuses a prepayment of the whole closed invoice and one dated ahead', async () => {
    const { page, sent } = await openCards();
    await openCard(page, 'Estornos');
    const december = invoice(page, 'dez/2025');
    await december.getByRole('button', { name: 'Adiantar pagamento' }).click();
    await page.getByLabel('Valor (R$)').fill('2.000,00');
    await page.getByRole('button', { name: 'Adiantar', exact: true }).click();
    await errorIn(december, 'Para quitar a fatura fechada, use "Confirmar pagamento".').waitFor();
    await page.getByLabel('Data', { exact: true }).fill('2025-12-16');
    await page.getByRole('button', { name: 'Adiantar', exact: true }).click();
    await errorIn(december, 'O adiantamento não pode ter data futura: o dinheiro sai da conta na hora.').waitFor();
    expect(sent.filter((s) => s.command === 'prepay_card_invoice')).toHaveLength(0);
    await page.context().close();
  });

  it('brings the last installments forward and locks a paid invoice', async () => {
    const { page, sent } = await openCards();
    await openCard(page, 'Parcelado');
    expect(await installment(page, 'ago/2026', 'Fogão', '10/10').getByRole('button', { name: 'Antecipar parcelas de Fogão' }).count()).toBe(0);
    const paidRow = installment(page, 'nov/2025', 'Geladeira', '1/10');
    expect(await paidRow.getByRole('button').evaluateAll((b) => b.map((e) => e.getAttribute('aria-label')))).toEqual([
      'Estornar Geladeira',
      'Editar',
    ]);
    await invoice(page, 'nov/2025').getByText('Fatura paga não muda: para cancelar uma compra dela, desfaça o pagamento antes.').waitFor();

    await installment(page, 'jan/2026', 'Geladeira', '3/10').getByRole('button', { name: 'Antecipar parcelas de Geladeira' }).click();
    const count = page.getByLabel('Quantas parcelas (as últimas)');
    expect(await count.locator('option').allTextContents()).toEqual([
      'A última (10/10)',
      'As últimas 2',
      'As últimas 3',
      'As últimas 4',
      'As últimas 5',
      'As últimas 6',
      'As últimas 7',
    ]);
    expect(await count.inputValue()).toBe('7');
    await page.getByRole('button', { name: 'Antecipar', exact: true }).click();
    await page.getByLabel('Quantas parcelas (as últimas)').waitFor({ state: 'detached' });

    await installment(page, 'jan/2026', 'Fogão', '3/10').getByRole('button', { name: 'Antecipar parcelas de Fogão' }).click();
    await page.getByLabel('Quantas parcelas (as últimas)').selectOption({ label: 'As últimas 2' });
    await page.getByRole('button', { name: 'Antecipar', exact: true }).click();
    await page.getByLabel('Quantas parcelas (as últimas)').waitFor({ state: 'detached' });
    const sentNumbers = sent.filter((s) => s.command === 'anticipate_installments').map((s) => s.args.input);
    expect(sentNumbers).toEqual([
      { numbers: [4, 5, 6, 7, 8, 9, 10], discount: null },
      { numbers: [9, 10], discount: null },
    ]);
    await page.context().close();
  });

  it('refunds with the default description and undoes only the latest refund first', async () => {
    const { page, sent } = await openCards();
    await openCard(page, 'Estornos');
    for (const [amount, description] of [
      ['50,00', ''],
      ['30,00', 'Desconto'],
    ]) {
      const row = installment(page, 'dez/2025', 'Sofá', 'à vista');
      await row.getByRole('button', { name: 'Estornar Sofá' }).click();
      expect(await page.getByLabel('Descrição').getAttribute('placeholder')).toBe('Estorno — Sofá');
      await page.getByLabel('Valor estornado (R$)').fill(amount);
      await page.getByLabel('Descrição').fill(description);
      await page.getByRole('button', { name: 'Estornar', exact: true }).click();
      await page.getByLabel('Valor estornado (R$)').waitFor({ state: 'detached' });
    }
    expect(sent.filter((s) => s.command === 'refund_card_purchase').map((s) => s.args)).toEqual([
      { id: ids.sofa, input: { amount: 5000, date: '2025-12-15', description: null } },
      { id: ids.sofa, input: { amount: 3000, date: '2025-12-15', description: 'Desconto' } },
    ]);
    const credits = page.getByRole('list', { name: 'Créditos do cartão' });
    await page.getByRole('heading', { name: 'Estornos e descontos' }).waitFor();
    const older = credits.locator('.vm-credit').filter({ hasText: 'Estorno — Sofá' });
    await older.getByRole('button', { name: 'Desfazer' }).click();
    await errorIn(page, 'Desfaça primeiro o estorno mais recente desta compra').waitFor();
    await page.context().close();
  });

  it('shows a coming invoice less the credit in favour that the invoice before passes on', async () => {
    const id = await card('Saldo', 500000);
    const table = await purchase(id, 'Mesa', 50000, '2025-11-20');
    const december = (await valmora.api<Detail>('get_card', { id })).invoices.find((i) => i.referenceMonth === '2025-12')!;
    await valmora.api('pay_invoice', {
      invoiceId: december.id,
      input: { accountId: ids.bank, date: '2025-12-15', amount: null, interest: null, iof: null, chargesCategoryId: null, planInstallments: null },
    });
    // 250,00 back on the open invoice of January, which holds 100,00: 150,00 in favour for February's 300,00.
    await valmora.api('refund_card_purchase', { id: table, input: { amount: 25000, date: '2025-12-15', description: null } });
    await purchase(id, 'Cadeira', 10000, '2025-12-13');
    await purchase(id, 'Estante', 30000, '2026-01-12');
    const { page } = await openCards();
    await openCard(page, 'Saldo');
    await invoice(page, 'jan/2026').getByText('Saldo a favor: vai para a próxima fatura ao fechar.').waitFor();
    const february = invoice(page, 'fev/2026');
    await february.getByText('Já descontados R$ 150,00 de saldo a favor da fatura anterior, que passam para esta ao fechar.').waitFor();
    expect(await february.locator('.vm-invoice-total').textContent()).toBe('R$ 150,00');
    await page.context().close();
  });

  it('saves a purchase past the limit with its notice in red', async () => {
    const { page, sent } = await openCards();
    await openCard(page, 'Estouro');
    await page.getByRole('button', { name: 'Nova compra' }).click();
    expect(await page.getByLabel('Descrição').evaluate((e) => e === document.activeElement)).toBe(true);
    await page.getByLabel('Descrição').fill('Guarda-roupa');
    await page.getByLabel('Valor total (R$)').fill('300,00');
    await page.getByLabel('Parcelas', { exact: true }).selectOption({ label: '3x' });
    await page.getByRole('table', { name: 'Prévia das parcelas' }).locator('tbody tr').nth(2).waitFor();
    await page.getByLabel('Categoria').selectOption({ label: 'Casa' });
    await page.getByRole('button', { name: 'Lançar compra' }).click();
    const notice = page.getByRole('status').filter({ hasText: 'Compra registrada. Estouro está acima do limite.' });
    await notice.waitFor();
    expect(await notice.getAttribute('class')).toContain('vm-expense');
    expect(sent.find((s) => s.command === 'create_card_purchase')!.args.input).toMatchObject({
      creditCardId: ids.over,
      amount: 30000,
      installments: 3,
      categoryId: ids.home,
    });
    await installment(page, 'jan/2026', 'Guarda-roupa', '1/3').waitFor();
    await page.getByRole('button', { name: 'Todos os cartões' }).click();
    const fill = cardRow(page, 'Estouro').locator('.vm-usage-fill');
    expect(await fill.getAttribute('class')).toContain('vm-usage-over');
    expect(await fill.evaluate((e) => (e as HTMLElement).style.width)).toBe('100%');
    await cardRow(page, 'Estouro').getByText('acima do limite').waitFor();
    await page.context().close();
  });

  it('fits a phone: cards stack and nothing scrolls sideways', async () => {
    const { page } = await openCards({ viewport: { width: 390, height: 844 } });
    const wide = () => page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(await wide()).toBe(false);
    await openCard(page, 'Parcelado');
    expect(await wide()).toBe(false);
    const amount = installment(page, 'jan/2026', 'Geladeira', '3/10').locator('.vm-installment-amount');
    expect(await amount.isVisible()).toBe(true);
    const box = await amount.boundingBox();
    expect(box!.x + box!.width).toBeLessThanOrEqual(390);
    await page.context().close();
  });
});

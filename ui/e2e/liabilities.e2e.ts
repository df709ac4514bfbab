// The debts page on a fixed day (15 March 2025): the debt form and its checks, payments with and
// without an account, the payment history, the SAC and Price schedules with extra amortization
// and its undoing, the payoff calculator of a debt without a system, settling and the block of
// settled debts that stays open across visits, and the page on a phone.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Category {
  id: string;
  name: string;
}
interface LiabilityList {
  liabilities: { id: string; name: string }[];
}

let valmora: Valmora;
let browser: Browser;
let accountId = '';
let installments = '';
let bia = '';

const TODAY = new Date('2025-03-15T12:00:00-03:00');

function debt(name: string, input: Record<string, unknown>) {
  return valmora.api<LiabilityList>('create_liability', {
    input: {
      name,
      type: 'loan',
      originalAmount: 100000,
      currentBalance: 100000,
      totalInstallments: null,
      paidInstallments: 0,
      interestRateMonthly: null,
      dueDay: null,
      responsibleUserId: null,
      amortization: 'none',
      firstDueDate: null,
      ...input,
    },
    today: '2025-03-15',
  });
}

beforeAll(async () => {
  valmora = await Valmora.start();
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const family = await valmora.api<{ members: { userId: string; name: string }[] }>('add_family_member', { name: 'Bia' });
  bia = family.members.find((m) => m.name === 'Bia')!.userId;
  const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
    input: {
      name: 'Conta Itaú',
      institution: null,
      type: 'checking',
      ownerUserId: null,
      initialBalance: 1000000,
      initialBalanceDate: '2025-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  accountId = accounts.accounts[0].id;
  for (const name of ['Alimentação', 'Parcelas e dívidas']) {
    const list = await valmora.api<Category[]>('create_category', { input: { name, kind: 'expense', parentId: null } });
    if (name.startsWith('Parcelas')) installments = list.find((c) => c.name === name)!.id;
  }
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

interface Sent {
  command: string;
  args: Record<string, unknown>;
}

/** The debts page on the fixed day, recording the domain commands it sends. */
async function openDebts(options: BrowserContextOptions = {}) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/ipc/api')) return;
    sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/dividas`);
  await applicationShown(page);
  await pageTitle(page, 'Dívidas');
  await card(page, 'Saldo devedor das dívidas ativas').waitFor();
  return { page, sent };
}

function card(page: Page, title: string): Locator {
  return page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: title }) });
}

function row(page: Page, name: string): Locator {
  return page.locator('.vm-debt-row').filter({ has: page.getByText(name, { exact: true }) });
}

function lastSent(sent: Sent[], command: string): Record<string, unknown> {
  const found = sent.filter((s) => s.command === command);
  expect(found.length, command).toBeGreaterThan(0);
  return found[found.length - 1].args;
}

/** The cells of a table's body rows, as text. */
async function cells(table: Locator): Promise<string[][]> {
  return table.locator('tbody tr').evaluateAll((trs) =>
    trs.map((tr) => [...tr.querySelectorAll('th, td')].map((c) => (c.textContent ?? '').trim())),
  );
}

describe('debts page', () => {
  it('checks the debt form and sends blanks and the rate as typed', async () => {
    const { page, sent } = await openDebts();
    await page.getByText('Nenhuma dívida ativa.').waitFor();
    expect(await card(page, 'Saldo devedor das dívidas ativas').locator('.vm-debts-total').textContent()).toBe('R$ 0,00');
    await page.getByRole('button', { name: 'Nova dívida' }).click();
    expect(await page.getByRole('button', { name: 'Nova dívida' }).count()).toBe(0);
    expect(await page.getByLabel('Nome').evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await page.getByLabel('Parcelas já pagas').inputValue()).toBe('0');
    expect(await page.getByLabel('Vencimento da 1ª parcela').count()).toBe(0);
    expect(await page.getByLabel('Juros ao mês (%)').getAttribute('placeholder')).toBe('1,99');

    await page.getByLabel('Nome').fill('Empréstimo do carro');
    await page.getByLabel('Valor original (R$)').fill('abc');
    await page.getByLabel('Saldo devedor atual (R$)').fill('8.000,00');
    await page.getByRole('button', { name: 'Cadastrar dívida' }).click();
    await page.getByRole('alert').getByText('Informe o valor original em reais, por exemplo 50.000,00.').waitFor();
    await page.getByLabel('Valor original (R$)').fill('10.000,00');
    for (const total of ['12,5', '1234567']) {
      await page.getByLabel('Total de parcelas').fill(total);
      await page.getByLabel('Total de parcelas').press('Enter');
      await page
        .getByRole('alert')
        .getByText('Informe o total de parcelas como número inteiro, ou deixe vazio.')
        .waitFor();
    }
    expect(sent.filter((s) => s.command === 'create_liability')).toHaveLength(0);

    await page.getByLabel('Total de parcelas').fill('');
    await page.getByLabel('Parcelas já pagas').fill('');
    await page.getByLabel('Sistema de amortização').selectOption('price');
    await page.getByLabel('Vencimento da 1ª parcela').waitFor();
    expect(await page.getByLabel('Juros ao mês (%)').getAttribute('placeholder')).toBe('0,7974');
    await page.getByLabel('Vencimento da 1ª parcela').fill('2025-04-10');
    await page.getByLabel('Sistema de amortização').selectOption('none');
    await page.getByLabel('Juros ao mês (%)').fill(' 0,7974 ');
    await page.getByRole('button', { name: 'Cadastrar dívida' }).click();
    const carro = row(page, 'Empréstimo do carro');
    await carro.waitFor();
    expect(lastSent(sent, 'create_liability')).toMatchObject({
      input: {
        name: 'Empréstimo do carro',
        type: 'financing',
        originalAmount: 1000000,
        currentBalance: 800000,
        totalInstallments: null,
        paidInstallments: 0,
        interestRateMonthly: '0,7974',
        dueDay: null,
        amortization: 'none',
        firstDueDate: null,
      },
      today: '2025-03-15',
    });
    expect(await carro.locator('.vm-debt-line').first().textContent()).toBe(
      'Financiamento · 0 parcelas pagas · 0,7974% a.m.',
    );
    expect(await carro.locator('.vm-debt-balance').textContent()).toBe('R$ 8.000,00');

    // A refusal of the command shows under the form, first letter upper-cased.
    await carro.getByRole('button', { name: 'Editar Empréstimo do carro' }).click();
    // While edited, the row is its form.
    const editing = page.locator('.vm-debt-row');
    expect(await editing.getByLabel('Nome').inputValue()).toBe('Empréstimo do carro');
    expect(await editing.getByLabel('Juros ao mês (%)').inputValue()).toBe('0,7974');
    expect(await editing.getByLabel('Valor original (R$)').inputValue()).toBe('10.000,00');
    await editing.getByLabel('Sistema de amortização').selectOption('sac');
    await editing.getByRole('button', { name: 'Salvar' }).click();
    await editing.getByRole('alert').getByText('Informe o total de parcelas para montar a tabela SAC ou Price').waitFor();
    await editing.getByRole('button', { name: 'Cancelar' }).click();

    await carro.getByRole('button', { name: 'Excluir' }).click();
    await carro.getByText('Excluir Empréstimo do carro de vez?').waitFor();
    await carro.getByRole('button', { name: 'Excluir' }).click();
    await page.getByText('Nenhuma dívida ativa.').waitFor();
  });

  it('shows the SAC table with what is still owed', async () => {
    await debt('Reforma', {
      type: 'financing',
      interestRateMonthly: '1',
      totalInstallments: 3,
      amortization: 'sac',
      firstDueDate: '2025-04-10',
    });
    const { page } = await openDebts();
    const reforma = row(page, 'Reforma');
    await reforma.getByRole('button', { name: 'Tabela e amortização extra' }).click();
    const panel = reforma.getByRole('region', { name: 'Tabela e amortização extra de Reforma' });
    await panel.getByText('Juros que faltam: R$ 20,00').waitFor();
    await panel.getByText('Total a pagar: R$ 1.020,00').waitFor();
    await panel.getByText('Última parcela em 10/06/2025').waitFor();
    const table = panel.getByRole('table', { name: 'Tabela de parcelas de Reforma' });
    expect((await cells(table))[0]).toEqual(['1', '10/04/2025', 'R$ 343,34', 'R$ 10,00', 'R$ 333,34', 'R$ 666,66']);
    expect(await table.locator('..').evaluate((el) => getComputedStyle(el).maxHeight)).toBe('384px');
    expect(await reforma.locator('.vm-debt-line').first().textContent()).toBe(
      'Financiamento · 0/3 parcelas · 1,00% a.m. · tabela SAC · próxima parcela R$ 343,34',
    );

    // A payment without an account: the schedule reloads and the paid row hides until ticked.
    await reforma.getByRole('button', { name: 'Registrar pagamento' }).click();
    await reforma.getByText('Pagamento da parcela 1 de 3').waitFor();
    expect(await reforma.getByLabel('Quanto o saldo devedor diminuiu (R$)').inputValue()).toBe('333,34');
    await reforma.getByLabel('Saiu da conta').selectOption({ label: 'Nenhuma — só atualizar a dívida' });
    await reforma
      .getByText('Sem conta, isto atualiza só a dívida. O dinheiro que saiu deve ser lançado em Lançamentos, como despesa.')
      .waitFor();
    await reforma.getByRole('button', { name: 'Registrar pagamento' }).click();
    await panel.getByText('Juros que faltam: R$ 10,00').waitFor();
    expect((await cells(table)).map((r) => r[0])).toEqual(['2', '3']);
    await panel.getByLabel('Mostrar a parcela paga').check();
    expect((await cells(table)).map((r) => r[0])).toEqual(['1', '2', '3']);
    expect(await table.getByRole('img', { name: 'paga' }).count()).toBe(1);
  });

  it('registers payments through an account and lists them', async () => {
    await debt('Empréstimo consignado', { totalInstallments: 24, currentBalance: 240000, originalAmount: 240000 });
    await debt('Moto', {
      totalInstallments: 24,
      paidInstallments: 24,
      currentBalance: 5000,
      interestRateMonthly: '1',
      amortization: 'price',
    });
    const { page, sent } = await openDebts();
    const moto = row(page, 'Moto');
    await moto.waitFor();
    expect(await moto.getByRole('button', { name: 'Registrar pagamento' }).count()).toBe(0);
    await moto.getByRole('button', { name: 'Tabela e amortização extra' }).waitFor();

    const loan = row(page, 'Empréstimo consignado');
    await loan.getByRole('button', { name: 'Registrar pagamento' }).click();
    expect(await loan.getByLabel('Saiu da conta').inputValue()).toBe(accountId);
    expect(await loan.getByLabel('Categoria da despesa').inputValue()).toBe(installments);
    await loan.getByLabel('Quanto o saldo devedor diminuiu (R$)').fill('100,00');
    expect(await loan.getByLabel(/Valor pago/).getAttribute('placeholder')).toBe('100,00');
    await loan.getByLabel('Categoria da despesa').selectOption({ label: 'Escolha…' });
    await loan.getByRole('button', { name: 'Registrar pagamento' }).click();
    await loan.getByRole('alert').getByText('Escolha a categoria do lançamento na conta.').waitFor();
    await loan.getByLabel('Categoria da despesa').selectOption({ label: 'Parcelas e dívidas' });
    await loan.getByLabel('Quanto o saldo devedor diminuiu (R$)').press('Enter');
    await loan.getByText('1/24 parcelas', { exact: false }).waitFor();
    expect(lastSent(sent, 'register_liability_payment')).toEqual({
      id: expect.any(String),
      payment: { amount: 10000, date: '2025-03-15', accountId, categoryId: installments, paidAmount: 10000 },
      today: '2025-03-15',
    });

    await loan.getByRole('button', { name: 'Histórico de pagamentos' }).click();
    const history = loan.getByRole('region', { name: 'Histórico de pagamentos de Empréstimo consignado' });
    await history.getByRole('table').waitFor();
    expect(await cells(history.getByRole('table'))).toEqual([['1ª', '15/03/2025', 'R$ 100,00', 'Conta Itaú', 'R$ 2.300,00']]);

    // With interest: more left the account than the balance went down; the history reloads.
    await loan.getByRole('button', { name: 'Registrar pagamento' }).click();
    await loan.getByText('Pagamento da parcela 2 de 24').waitFor();
    await loan.getByLabel('Quanto o saldo devedor diminuiu (R$)').fill('100,00');
    await loan.getByLabel(/Valor pago/).fill('120,00');
    await loan.getByRole('button', { name: 'Registrar pagamento' }).click();
    await history.getByText('Conta Itaú (pago R$ 120,00)').waitFor();
    expect(await history.locator('tbody tr').count()).toBe(2);
  });

  it('previews, confirms and undoes extra amortizations of a Price debt', async () => {
    await debt('Apartamento', { interestRateMonthly: '1', totalInstallments: 3, amortization: 'price' });
    const { page, sent } = await openDebts();
    const apto = row(page, 'Apartamento');
    await apto.getByRole('button', { name: 'Tabela e amortização extra' }).click();
    await apto.getByRole('button', { name: 'Amortizar' }).click();
    const form = apto.getByRole('form', { name: 'Amortização extra' });
    const confirm = form.getByRole('button', { name: 'Confirmar amortização' });
    expect(await form.getByLabel('Valor (R$)').evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await form.getByLabel('O que reduzir').inputValue()).toBe('term');
    expect(await confirm.isDisabled()).toBe(true);
    await form.getByLabel('Valor (R$)').fill('300,00');
    const preview = form.locator('[aria-live="polite"]');
    await preview.getByText('R$ 6,02').waitFor();
    expect(await preview.getByText('Economia de juros').count()).toBe(1);
    await preview.getByText('3 → 3').waitFor();
    expect(await confirm.isDisabled()).toBe(false);
    await form.getByLabel('Valor (R$)').fill('0');
    await preview.getByText('Economia de juros').waitFor({ state: 'detached' });
    expect(await confirm.isDisabled()).toBe(true);
    expect(lastSent(sent, 'simulate_extra_amortization')).toMatchObject({ amount: 30000, mode: 'term' });

    await form.getByLabel('Valor (R$)').fill('300,00');
    await preview.getByText('3 → 3').waitFor();
    await form.getByLabel('Saiu da conta').selectOption({ label: 'Nenhuma — só atualizar a dívida' });
    await confirm.click();
    await form.waitFor({ state: 'detached' });
    await apto.locator('.vm-debt-balance').getByText('R$ 700,00').waitFor();

    await apto.getByRole('button', { name: 'Amortizar' }).click();
    await form.getByLabel('Valor (R$)').fill('100,00');
    await form.getByLabel('O que reduzir').selectOption('installment');
    await preview.getByText('Próxima parcela').waitFor();
    await form.getByLabel('Saiu da conta').selectOption({ label: 'Nenhuma — só atualizar a dívida' });
    await confirm.click();
    await apto.locator('.vm-debt-balance').getByText('R$ 600,00').waitFor();
    const extras = apto.getByRole('list', { name: 'Amortizações extras' }).getByRole('listitem');
    await expect.poll(() => extras.count()).toBe(2);
    expect(await extras.nth(0).textContent()).toContain('reduziu a parcela');
    expect(await extras.nth(1).textContent()).toContain('reduziu o prazo');
    expect(await apto.getByRole('button', { name: 'Desfazer' }).count()).toBe(1);
    await extras.nth(0).getByRole('button', { name: 'Desfazer' }).click();
    await apto.locator('.vm-debt-balance').getByText('R$ 700,00').waitFor();
    await extras.nth(1).getByRole('button', { name: 'Desfazer' }).waitFor();
    expect(await extras.nth(0).getByRole('button').count()).toBe(0);
  });

  it('simulates paying off a debt without a system, sending nothing', async () => {
    await debt('Tio João', { type: 'other' });
    const { page, sent } = await openDebts();
    const tio = row(page, 'Tio João');
    await tio.getByRole('button', { name: 'Simular antecipação' }).click();
    const panel = tio.getByRole('region', { name: 'Simular antecipação de Tio João' });
    expect(await panel.getByLabel('Saldo devedor (R$)').inputValue()).toBe('1.000,00');
    expect(await panel.getByLabel('Juros (% ao mês)').inputValue()).toBe('');
    // 60 months without a total of installments.
    expect(await panel.getByLabel('Parcela (R$)').inputValue()).toBe('16,67');
    const before = sent.length;
    await panel.getByLabel('Parcela (R$)').fill('100,00');
    const table = panel.getByRole('table');
    expect(await cells(table)).toEqual([['Como está', 'R$ 100,00', '10 meses', 'R$ 0,00', '']]);
    await panel.getByLabel('Antecipar agora (R$)').fill('1.000,00');
    expect((await cells(table))[1].slice(0, 3)).toEqual(['Antecipando, mesma parcela', 'R$ 100,00', 'quitada']);
    await panel.getByLabel('Antecipar agora (R$)').fill('');
    await panel.getByLabel('Juros (% ao mês)').fill('1');
    await panel.getByLabel('Parcela (R$)').fill('10,00');
    expect((await cells(table))[0].slice(0, 3)).toEqual(['Como está', 'R$ 10,00', 'não termina']);
    await panel.getByLabel('Parcela (R$)').fill('');
    await panel.getByText('Preencha saldo, juros e parcela com valores válidos.').waitFor();
    expect(sent.length).toBe(before);
  });

  it('settles a debt into a block that stays open across visits', async () => {
    await debt('Cartão antigo', {});
    const { page } = await openDebts();
    const old = row(page, 'Cartão antigo');
    await old.getByRole('button', { name: 'Quitar' }).click();
    await old.getByText('Quitar Cartão antigo? O saldo vai a zero e ela é arquivada.').waitFor();
    await old.getByRole('button', { name: 'Quitar' }).click();
    const toggle = page.getByRole('button', { name: /Quitadas e arquivadas/ });
    await toggle.waitFor();
    expect(await toggle.getAttribute('aria-expanded')).toBe('false');
    expect(await row(page, 'Cartão antigo').count()).toBe(0);
    await toggle.click();
    await row(page, 'Cartão antigo').getByRole('button', { name: 'Reativar' }).waitFor();
    await page.reload();
    await pageTitle(page, 'Dívidas');
    await row(page, 'Cartão antigo').getByRole('button', { name: 'Reativar' }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('valmora:dividas-quitadas-aberto'))).toBe('1');
    await page.getByRole('button', { name: /Quitadas e arquivadas/ }).click();
    expect(await page.evaluate(() => localStorage.getItem('valmora:dividas-quitadas-aberto'))).toBe('0');
  });

  it('fits a phone screen with open panels', async () => {
    const { page } = await openDebts({ viewport: { width: 390, height: 844 } });
    const reforma = row(page, 'Reforma');
    await reforma.getByRole('button', { name: 'Tabela e amortização extra' }).click();
    await reforma.getByRole('table').waitFor();
    await reforma.getByRole('button', { name: 'Histórico de pagamentos' }).click();
    await reforma.getByRole('button', { name: 'Registrar pagamento' }).click();
    await reforma.getByRole('button', { name: 'Amortizar' }).click();
    const overflow = await page.evaluate(() => {
      const main = document.querySelector('main')!;
      return { main: main.scrollWidth - main.clientWidth, doc: document.documentElement.scrollWidth - window.innerWidth };
    });
    expect(overflow).toEqual({ main: 0, doc: 0 });
  });

  it('names the responsible member and keeps deletion to the owner', async () => {
    await debt('Curso da Bia', { responsibleUserId: bia });
    await valmora.api('reset_member_password', { userId: bia, temporary: 'provisoria' });
    await valmora.api('login', { userId: bia, password: 'provisoria' });
    await valmora.api('set_own_password', { current: 'provisoria', newPassword: 'senha-da-bia' });
    const { page } = await openDebts();
    const course = row(page, 'Curso da Bia');
    await course.getByText('Responsável: Bia', { exact: false }).waitFor();
    await course.getByRole('button', { name: 'Quitar' }).waitFor();
    expect(await course.getByRole('button', { name: 'Excluir' }).isVisible()).toBe(false);
  });
});

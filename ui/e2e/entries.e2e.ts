// The entries page on a fixed day (15 December 2025, for the program and for the page), in
// personal use: the empty state before any account, an expense typed in the form under today's
// date with the month's totals, the form's checks in order, a transfer, month navigation that
// drops a late answer, a repeat that moves the page to the next month, and cancelling a row.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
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

async function account(name: string): Promise<string> {
  const list = await valmora.api<{ accounts: Named[] }>('create_account', {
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
  return list.accounts.find((a) => a.name === name)!.id;
}

async function category(name: string, parentId: string | null = null): Promise<string> {
  const list = await valmora.api<Named[]>('create_category', { input: { name, kind: 'expense', parentId } });
  return list.find((c) => c.name === name)!.id;
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-12-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The entries page on the fixed day, recording the commands it sends. */
async function openEntries(options: BrowserContextOptions = {}, before?: (page: Page) => Promise<void>) {
  const { page } = await openPage(browser, options);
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

function stat(page: Page, label: string): Locator {
  return page.locator('.vm-stat').filter({ has: page.getByText(label, { exact: true }) }).locator('.vm-stat-value');
}

describe('entries page', () => {
  it('asks for an account first', async () => {
    const { page } = await openEntries();
    await page.getByText('Para lançar receitas e despesas, cadastre primeiro uma conta.').waitFor();
    expect(await page.getByRole('link', { name: 'Ir para Contas' }).getAttribute('href')).toBe('#/contas');
    expect(await page.getByRole('button', { name: 'Novo lançamento' }).count()).toBe(0);
    await page.context().close();

    ids.nubank = await account('Nubank');
    ids.itau = await account('Itaú');
    ids.food = await category('Alimentação');
    ids.market = await category('Mercado', ids.food);
  });

  it('checks the form in order, then lists an expense under today with the month totals', async () => {
    const { page, sent } = await openEntries();
    await page.getByText('Nenhum lançamento em dezembro de 2025 com esses filtros.').waitFor();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    const description = page.getByLabel('Descrição');
    expect(await description.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await page.getByLabel('Data', { exact: true }).inputValue()).toBe('2025-12-15');
    await description.fill('Compras do mês');
    const send = page.getByRole('button', { name: 'Lançar' });
    const checks: [string, string][] = [
      ['', 'Informe o valor em reais, por exemplo 1.234,56.'],
      ['0,00', 'O valor deve ser maior que zero.'],
      ['1.234,56', 'Escolha a conta.'],
    ];
    for (const [amount, error] of checks) {
      await page.getByLabel('Valor (R$)').fill(amount);
      await send.click();
      await page.getByRole('alert').filter({ hasText: error }).waitFor();
    }
    expect(sent.filter((s) => s.command === 'create_transaction')).toHaveLength(0);

    await page.getByLabel('Pagar com').selectOption({ label: 'Nubank' });
    await page.getByLabel('Categoria').selectOption({ label: 'Alimentação › Mercado' });
    await send.click();
    const list = page.getByRole('list', { name: 'Lançamentos de 15/12/2025' });
    const entry = list.locator('.vm-entry-row').filter({ hasText: 'Compras do mês' });
    await entry.waitFor();
    expect(await entry.locator('.vm-entry-amount').textContent()).toBe('\u2212R$ 1.234,56');
    await entry.getByText('Alimentação › Mercado · Nubank').waitFor();
    expect(await stat(page, 'Despesas do mês').textContent()).toBe('R$ 1.234,56');
    expect(await stat(page, 'Resultado').textContent()).toBe('−R$ 1.234,56');
    expect(await stat(page, 'Receitas do mês').textContent()).toBe('R$ 0,00');
    const created = sent.find((s) => s.command === 'create_transaction')!.args.input as Record<string, unknown>;
    expect(created).toMatchObject({ type: 'expense', amount: 123456, date: '2025-12-15', accountId: ids.nubank, categoryId: ids.market });
    await page.getByRole('button', { name: 'Novo lançamento' }).waitFor();
    await page.context().close();
  });

  it('shows a transfer unsigned between its accounts, without a category', async () => {
    const { page, sent } = await openEntries();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Categoria').selectOption({ label: 'Alimentação › Mercado' });
    await page.getByRole('button', { name: 'Transferência', exact: true }).click();
    expect(await page.getByLabel('Categoria').count()).toBe(0);
    await page.getByLabel('Descrição').fill('Reserva');
    await page.getByLabel('Valor (R$)').fill('100');
    await page.getByRole('button', { name: 'Lançar' }).click();
    await page.getByRole('alert').filter({ hasText: 'Escolha a conta de origem.' }).waitFor();
    await page.getByLabel('Sai da conta').selectOption({ label: 'Nubank' });
    await page.getByLabel('Entra na conta').selectOption({ label: 'Itaú' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    const transfer = row(page, 'Reserva');
    await transfer.getByText('Nubank → Itaú').waitFor();
    expect(await transfer.locator('.vm-entry-amount').textContent()).toBe('R$ 100,00');
    const input = sent.find((s) => s.command === 'create_transaction')!.args.input as Record<string, unknown>;
    expect(input).toMatchObject({ type: 'transfer', categoryId: null, destinationAccountId: ids.itau });
    await page.context().close();
  });

  it('moves to the next month and never lets a late answer replace it', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let slow = false;
    const { page } = await openEntries({}, async (p) => {
      await p.route('**/ipc/api', async (route) => {
        const body = route.request().postDataJSON() as Sent;
        const filter = body.args?.filter as { from?: string } | undefined;
        if (slow && body.command === 'list_transactions' && filter?.from === '2025-12-01') await held;
        await route.continue();
      });
    });
    await page.getByText('Dezembro de 2025', { exact: true }).waitFor();
    await row(page, 'Compras do mês').waitFor();
    await page.getByRole('button', { name: 'Próximo mês' }).click();
    await page.getByText('Janeiro de 2026', { exact: true }).waitFor();
    await page.getByText('Nenhum lançamento em janeiro de 2026 com esses filtros.').waitFor();

    slow = true;
    await page.getByRole('button', { name: 'Mês anterior' }).click();
    await page.getByText('Dezembro de 2025', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Próximo mês' }).click();
    await page.getByText('Nenhum lançamento em janeiro de 2026 com esses filtros.').waitFor();
    const late = page.waitForResponse((r) => {
      if (!r.url().endsWith('/ipc/api')) return false;
      const body = r.request().postDataJSON() as Sent;
      return body.command === 'list_transactions';
    });
    release();
    await late;
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
    expect(await page.getByText('Janeiro de 2026', { exact: true }).count()).toBe(1);
    expect(await row(page, 'Compras do mês').count()).toBe(0);
    await page.getByText('Nenhum lançamento em janeiro de 2026 com esses filtros.').waitFor();
    await page.context().close();
  });

  it('repeats an entry a month on, clamped, and follows the saved date to its month', async () => {
    await valmora.api('create_transaction', {
      input: {
        type: 'expense',
        description: 'Aluguel',
        amount: 250000,
        date: '2025-01-31',
        accountId: ids.itau,
        categoryId: ids.food,
        status: 'confirmed',
        notes: 'Importado de extrato',
      },
    });
    const { page } = await openEntries();
    for (let i = 0; i < 11; i++) {
      await page.getByRole('button', { name: 'Mês anterior' }).click();
    }
    await page.getByText('Janeiro de 2025', { exact: true }).waitFor();
    const rent = row(page, 'Aluguel');
    await rent.getByRole('button', { name: 'Repetir no mês que vem' }).click();
    expect(await page.getByLabel('Data', { exact: true }).inputValue()).toBe('2025-02-28');
    expect(await page.getByLabel('Valor (R$)').inputValue()).toBe('2500,00');
    expect(await page.getByLabel('Observações').inputValue()).toBe('');
    await page.getByRole('button', { name: 'Lançar' }).click();
    await page.getByText('Fevereiro de 2025', { exact: true }).waitFor();
    await page.getByRole('list', { name: 'Lançamentos de 28/02/2025' }).getByText('Aluguel', { exact: true }).waitFor();
    await page.context().close();
  });

  it('edits a row in place and cancels it after asking', async () => {
    const { page, sent } = await openEntries();
    const shopping = row(page, 'Compras do mês');
    const edit = shopping.getByRole('button', { name: 'Editar', exact: true });
    expect(await edit.getAttribute('title')).toBe('Editar');
    await edit.click();
    await page.getByLabel('Valor (R$)').fill('1.000,00');
    await page.getByRole('button', { name: 'Salvar' }).click();
    await page.getByRole('button', { name: 'Salvar' }).waitFor({ state: 'detached' });
    expect(await row(page, 'Compras do mês').locator('.vm-entry-amount').textContent()).toBe('\u2212R$ 1.000,00');
    expect(await stat(page, 'Despesas do mês').textContent()).toBe('R$ 1.000,00');

    await row(page, 'Compras do mês').getByRole('button', { name: 'Cancelar', exact: true }).click();
    const question = page.getByRole('group', { name: 'Cancelar lançamento?' });
    await question.getByRole('button', { name: 'Voltar' }).click();
    await row(page, 'Compras do mês').getByRole('button', { name: 'Cancelar', exact: true }).click();
    await page.getByRole('button', { name: 'Cancelar lançamento', exact: true }).click();
    await row(page, 'Compras do mês').waitFor({ state: 'detached' });
    expect(sent.filter((s) => s.command === 'cancel_transaction')).toHaveLength(1);
    await stat(page, 'Despesas do mês').filter({ hasText: 'R$ 0,00' }).waitFor();
    await page.context().close();
  });

  it('reviews the planned entries whose date has come and confirms both', async () => {
    for (const [description, date] of [
      ['Internet', '2025-12-10'],
      ['Academia', '2025-12-12'],
    ]) {
      await valmora.api('create_transaction', {
        input: { type: 'expense', description, amount: 9990, date, accountId: ids.nubank, categoryId: ids.food, status: 'pending' },
      });
    }
    const { page, sent } = await openEntries();
    await page.getByText('2 previstos já chegaram na data — aconteceram?').waitFor();
    await row(page, 'Internet').getByText('Previsto', { exact: true }).waitFor();
    // Closed, the notice reads only the count; the review reads the entries when it opens.
    const overdueReads = () => sent.filter((s) => s.command === 'list_overdue_pending').map((s) => s.args);
    const closed = overdueReads();
    expect(closed.length).toBeGreaterThan(0);
    expect(closed.every((a) => a.limit === 0 && a.today === '2025-12-15')).toBe(true);
    await page.getByRole('button', { name: 'Revisar' }).click();
    const review = page.getByRole('list', { name: 'Previstos vencidos' });
    await review.getByRole('checkbox').nth(1).waitFor();
    expect(overdueReads().slice(closed.length)).toEqual([{ today: '2025-12-15' }]);
    expect(await review.getByRole('checkbox', { checked: true }).count()).toBe(2);
    await review.getByRole('checkbox').first().uncheck();
    await page.getByRole('button', { name: 'Confirmar 1' }).waitFor();
    await review.getByRole('checkbox').first().check();
    await page.getByRole('button', { name: 'Confirmar todos' }).click();
    await page.getByText('2 previstos já chegaram na data — aconteceram?').waitFor({ state: 'detached' });
    await row(page, 'Internet').getByText('Previsto', { exact: true }).waitFor({ state: 'detached' });
    const settled = sent.find((s) => s.command === 'settle_pending')!.args;
    expect(settled).toMatchObject({ action: 'confirm', today: '2025-12-15' });
    expect((settled.ids as string[]).length).toBe(2);
    await page.context().close();
  });

  it('offers a rule at once when an imported entry changes category, and suggests by the rule', async () => {
    ids.transport = await category('Transporte');
    await valmora.api('create_transaction', {
      input: {
        type: 'expense',
        description: 'UBER *TRIP 1234',
        amount: 3150,
        date: '2025-12-03',
        accountId: ids.nubank,
        categoryId: ids.food,
        status: 'confirmed',
        notes: 'Importado de extrato',
      },
    });
    const { page, sent } = await openEntries();
    const trip = row(page, 'UBER *TRIP 1234');
    await trip.getByRole('button', { name: 'Editar', exact: true }).click();
    await page.getByLabel('Categoria').selectOption({ label: 'Transporte' });
    await page.getByRole('button', { name: 'Salvar' }).click();
    const box = trip.getByLabel('Nos próximos extratos, mandar o que contém');
    await expect.poll(() => box.inputValue()).not.toBe('');
    expect(sent.filter((s) => s.command === 'recategorization_count')).toHaveLength(0);
    await box.fill('UBER');
    await trip.getByRole('button', { name: 'Criar regra' }).click();
    await trip.getByText('Regra criada: "UBER" → Transporte. Vale para os próximos extratos.').waitFor();
    expect(sent.find((s) => s.command === 'create_rule')!.args.input).toEqual({ pattern: 'UBER', kind: 'expense', categoryId: ids.transport });

    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Uber para o aeroporto');
    await page.getByLabel('Valor (R$)').focus();
    await page.getByText('pela regra', { exact: true }).waitFor();
    expect(await page.getByLabel('Categoria').inputValue()).toBe(ids.transport);
    await page.getByLabel('Categoria').selectOption({ label: 'Alimentação' });
    expect(await page.getByText('pela regra', { exact: true }).count()).toBe(0);
    await page.context().close();
  });

  it('splits an amount among categories and refuses parts that do not add up', async () => {
    const { page, sent } = await openEntries();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Feira e ônibus');
    await page.getByLabel('Valor (R$)').fill('100,00');
    await page.getByLabel('Pagar com').selectOption({ label: 'Nubank' });
    await page.getByLabel('Categoria').selectOption({ label: 'Alimentação' });
    await page.getByRole('button', { name: 'Dividir entre categorias' }).click();
    expect(await page.getByLabel('Valor da parte 1').inputValue()).toBe('100,00');
    expect(await page.getByRole('button', { name: 'Remover a parte 1' }).isDisabled()).toBe(true);
    await page.getByLabel('Valor da parte 1').fill('60,00');
    await page.getByLabel('Categoria da parte 2').selectOption({ label: 'Transporte' });
    await page.getByLabel('Valor da parte 2').fill('30,00');
    await page.getByText('Falta distribuir R$ 10,00.').waitFor();
    await page.getByRole('button', { name: 'Lançar' }).click();
    await page.getByRole('alert').filter({ hasText: 'As partes somam R$ 90,00, mas o valor é R$ 100,00.' }).waitFor();
    const more = page.getByRole('button', { name: 'Mais uma parte' });
    for (let n = 3; n <= 10; n++) await more.click();
    expect(await page.getByLabel('Valor da parte 3').inputValue()).toBe('10,00');
    expect(await more.isDisabled()).toBe(true);
    for (let n = 10; n >= 3; n--) await page.getByRole('button', { name: `Remover a parte ${n}` }).click();
    await page.getByLabel('Valor da parte 2').fill('40,00');
    await page.getByText('As partes fecham com o valor.').waitFor();
    await page.getByRole('button', { name: 'Lançar' }).click();
    const fair = row(page, 'Feira e ônibus');
    await fair.getByText('Alimentação + Transporte · Nubank').waitFor();
    await fair.getByText('Alimentação R$ 60,00 · Transporte R$ 40,00').waitFor();
    const input = sent.find((s) => s.command === 'create_transaction')!.args.input as Record<string, unknown>;
    expect(input).toMatchObject({ categoryId: null, splits: [{ categoryId: ids.food, amount: 6000 }, { categoryId: ids.transport, amount: 4000 }] });
    await page.context().close();
  });

  it('picks tags by name without accents or case and creates a missing one', async () => {
    const made = await valmora.api<Named[]>('create_tag', { name: 'viagem' });
    const viagem = made.find((t) => t.name === 'viagem')!.id;
    const { page, sent } = await openEntries();
    await page.getByRole('button', { name: 'Novo lançamento' }).click();
    await page.getByLabel('Descrição').fill('Hotel');
    await page.getByLabel('Valor (R$)').fill('300');
    await page.getByLabel('Pagar com').selectOption({ label: 'Nubank' });
    const box = page.getByLabel('Adicionar tag');
    expect(await box.getAttribute('placeholder')).toBe('Digite e tecle Enter');
    await box.fill('VIAGEM');
    expect(await page.getByRole('button', { name: 'Criar "VIAGEM"' }).count()).toBe(0);
    await box.press('Enter');
    await page.getByRole('button', { name: 'Tirar a tag viagem' }).waitFor();
    expect(await box.inputValue()).toBe('');
    await box.fill('Férias');
    await page.getByRole('button', { name: 'Criar "Férias"' }).click();
    await page.getByRole('button', { name: 'Tirar a tag Férias' }).waitFor();
    expect(sent.filter((s) => s.command === 'create_tag').map((s) => s.args)).toEqual([{ name: 'Férias' }]);
    await box.press('Backspace');
    await page.getByRole('button', { name: 'Tirar a tag Férias' }).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    await page.getByRole('alert').filter({ hasText: 'Escolha a categoria' }).waitFor();
    expect(await page.getByLabel('Descrição').inputValue()).toBe('Hotel');
    await page.getByRole('button', { name: 'Tirar a tag viagem' }).waitFor();
    await page.getByLabel('Categoria').selectOption({ label: 'Transporte' });
    await page.getByRole('button', { name: 'Lançar' }).click();
    await row(page, 'Hotel').getByText('viagem', { exact: true }).waitFor();

    await page.goto(`${valmora.url}#/lancamentos?tag=${viagem}`);
    await row(page, 'Reserva').waitFor({ state: 'detached' });
    await row(page, 'Hotel').waitFor();
    expect(await page.locator('.vm-filter-row').getByRole('combobox', { name: 'Tag' }).inputValue()).toBe(viagem);
    expect(await page.evaluate(() => window.location.hash)).toBe('#/lancamentos');
    await page.getByRole('button', { name: 'Limpar filtros' }).click();
    await row(page, 'Reserva').waitFor();
    await page.context().close();
  });

  it('opens the form from the new-entry address and fits a phone', async () => {
    const { page } = await openEntries({ viewport: { width: 390, height: 844 } }, async (p) => {
      await p.goto(`${valmora.url}#/`);
    });
    await page.goto(`${valmora.url}#/lancamentos?novo=1`);
    await page.getByRole('button', { name: 'Lançar' }).waitFor();
    expect(await page.evaluate(() => window.location.hash)).toBe('#/lancamentos');
    expect(await page.getByLabel('Descrição').evaluate((e) => e === document.activeElement)).toBe(true);
    const wide = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(wide).toBe(false);
    await page.context().close();
  });
});

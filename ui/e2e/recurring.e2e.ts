// The recurring entries page on a fixed day (15 March 2025, for the program and for the page): the
// rule form's fields and checks and what it sends, a rule started in the past with its preview
// and the generation run it causes, the phrases of the rows, pausing, resuming, ending and
// deleting; then the monthly credit of a new vale on the accounts page.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}
interface AccountList {
  accounts: { id: string; name: string; type: string }[];
}

let valmora: Valmora;
let browser: Browser;
let account = '';
let savings = '';
let card = '';
const ids: Record<string, string> = {};

const TODAY = new Date('2025-03-15T12:00:00-03:00');

async function newAccount(name: string, type = 'checking'): Promise<string> {
  const list = await valmora.api<AccountList>('create_account', {
    input: {
      name,
      institution: null,
      type,
      ownerUserId: null,
      initialBalance: 500000,
      initialBalanceDate: '2025-01-01',
      benefitKind: null,
      benefitProvider: null,
    },
  });
  return list.accounts.find((a) => a.name === name)!.id;
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  account = await newAccount('Conta Itaú');
  savings = await newAccount('Poupança', 'savings');
  const cards = await valmora.api<{ cards: { id: string }[] }>('create_card', {
    input: {
      name: 'Nubank',
      institution: null,
      brand: null,
      creditLimit: 500000,
      closingDay: 3,
      dueDay: 10,
      ownerUserId: null,
      paymentAccountId: account,
    },
  });
  card = cards.cards[0].id;
  for (const [name, kind] of [
    ['Moradia', 'expense'],
    ['Lazer', 'expense'],
    ['Salário', 'income'],
    ['Alimentação (benefício)', 'income'],
  ] as const) {
    const list = await valmora.api<{ id: string; name: string }[]>('create_category', { input: { name, kind } });
    ids[name] = list.find((c) => c.name === name)!.id;
  }
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** A page on the fixed day at `hash`, recording the domain commands it sends. */
async function open(hash: string, title: string) {
  const { page } = await openPage(browser);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}${hash}`);
  await applicationShown(page);
  await pageTitle(page, title);
  return { page, sent };
}

function sentOf(sent: Sent[], command: string): Record<string, unknown>[] {
  return sent.filter((s) => s.command === command).map((s) => s.args);
}

async function waitSent(sent: Sent[], command: string, count: number): Promise<Record<string, unknown>[]> {
  await expect.poll(() => sentOf(sent, command).length).toBeGreaterThanOrEqual(count);
  return sentOf(sent, command);
}

function form(page: Page): Locator {
  return page.locator('.vm-rec-form');
}

function row(page: Page, description: string): Locator {
  return page.locator('.vm-rec-row').filter({ has: page.getByText(description, { exact: true }) });
}

async function fillBasics(page: Page, description: string, amount: string, source: string, category?: string) {
  const f = form(page);
  await f.getByLabel('Descrição').fill(description);
  await f.getByLabel('Valor (R$)').fill(amount);
  await f.getByLabel('Conta ou cartão').selectOption({ label: source });
  if (category) await f.getByLabel('Categoria').selectOption({ label: category });
}

describe('recurring entries page', () => {
  it('hides what a rule cannot use, checks the form and sends the forced rules', async () => {
    const { page, sent } = await open('#/lancamentos/recorrentes', 'Lançamentos recorrentes');
    await page.getByText('Nenhuma recorrência. Cadastre o salário ou o aluguel.').waitFor();
    // One generation comes from the background work that follows opening, one from the page.
    expect(sentOf(sent, 'sync_recurring')).toEqual([{ today: '2025-03-15' }, { today: '2025-03-15' }]);
    await expect.poll(() => page.getByRole('link', { name: 'Assinaturas' }).getAttribute('href')).toBe(
      '#/lancamentos/assinaturas',
    );

    await page.getByRole('button', { name: 'Nova recorrência' }).click();
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('recorrencia-nova-description');
    const f = form(page);
    expect(await f.getByLabel('Tipo').locator('option').allTextContents()).toEqual(['Despesa', 'Receita', 'Transferência']);
    expect(await f.getByLabel('Repete').locator('option').allTextContents()).toEqual([
      'Mensal',
      'Semanal',
      'Anual',
      'A cada N dias',
    ]);
    await f.getByText('Preencha início e frequência para ver as datas.').waitFor({ state: 'detached' });
    await fillBasics(page, 'Academia', '99,90', 'Conta Itaú', 'Lazer');

    // The day rule, its n and the weekend shift.
    expect(await f.getByLabel('Cai no').locator('option').first().textContent()).toBe('Dia 15 de cada mês');
    await f.getByLabel('Se cair em fim de semana ou feriado').selectOption({ label: 'Adia para o próximo dia útil' });
    await f.getByLabel('Cai no').selectOption({ label: 'N-ésimo dia útil (ex.: 5º dia útil)' });
    expect(await f.getByLabel('Qual dia útil').inputValue()).toBe('5');
    expect(await f.getByLabel('Se cair em fim de semana ou feriado').count()).toBe(0);
    await f.getByLabel('Qual dia útil').fill('5a');
    await f.getByText('Preencha início e frequência para ver as datas.').waitFor();
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    await f.getByRole('alert').getByText('Informe qual dia (por exemplo, 5 para o 5º dia útil).').waitFor();

    // A weekly rule has neither the day rule nor the amount per business day, and sends both fixed.
    await f.getByLabel('Repete').selectOption('weekly');
    expect(await f.getByLabel('Cai no').count()).toBe(0);
    expect(await f.getByText('Valor por dia útil', { exact: true }).count()).toBe(0);
    expect(await f.locator('label[for="recorrencia-nova-interval"]').textContent()).toBe('A cada quantas semanas');
    await f.locator('.vm-rec-preview').getByRole('list', { name: 'Próximas datas' }).waitFor();
    expect(await f.locator('.vm-rec-preview-title').textContent()).toBe('Toda semana');
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    const [weekly] = await waitSent(sent, 'create_recurring', 1);
    expect(weekly.input).toMatchObject({
      type: 'expense',
      description: 'Academia',
      amount: 9990,
      frequency: 'weekly',
      intervalCount: 1,
      startDate: '2025-03-15',
      endDate: null,
      occurrences: null,
      accountId: account,
      creditCardId: null,
      destinationAccountId: null,
      categoryId: ids['Lazer'],
      dayRule: 'fixed',
      dayRuleN: null,
      amountRule: 'fixed',
      dailyAmount: null,
      businessShift: 'next',
    });
    await row(page, 'Academia').waitFor();
    expect(await row(page, 'Academia').locator('.vm-rec-line').first().textContent()).toBe(
      'Toda semana · Conta Itaú · Lazer',
    );

    // A card expense has no weekend shift and sends none.
    await page.getByRole('button', { name: 'Nova recorrência' }).click();
    await fillBasics(page, 'Streaming', '55,90', 'Conta Itaú', 'Lazer');
    await f.getByLabel('Se cair em fim de semana ou feriado').selectOption({ label: 'Antecipa para o dia útil anterior' });
    await f.getByLabel('Conta ou cartão').selectOption({ label: 'Nubank' });
    expect(await f.getByLabel('Se cair em fim de semana ou feriado').count()).toBe(0);
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    const created = await waitSent(sent, 'create_recurring', 2);
    expect(created[1].input).toMatchObject({ accountId: null, creditCardId: card, businessShift: 'none', dayRule: 'fixed' });
    await row(page, 'Streaming').waitFor();
    expect(await row(page, 'Streaming').locator('.vm-rec-line').first().textContent()).toBe(
      'Todo mês · Cartão Nubank · Lazer',
    );

    // "Transferência" after a card empties the source; an interval of 25 months is refused by the command.
    await page.getByRole('button', { name: 'Nova recorrência' }).click();
    await f.getByLabel('Conta ou cartão').selectOption({ label: 'Nubank' });
    await f.getByLabel('Tipo').selectOption({ label: 'Transferência' });
    expect(await f.getByLabel('Sai da conta').inputValue()).toBe('');
    expect(await f.getByLabel('Sai da conta').locator('optgroup').count()).toBe(1);
    await f.getByLabel('Descrição').fill('Poupança do mês');
    await f.getByLabel('Valor (R$)').fill('300,00');
    await f.getByLabel('Sai da conta').selectOption({ label: 'Conta Itaú' });
    expect(await f.getByLabel('Entra na conta').locator('option').allTextContents()).toEqual(['Escolha…', 'Poupança']);
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    await f.getByRole('alert').getByText('Escolha a conta de destino.').waitFor();
    await f.getByLabel('Entra na conta').selectOption({ label: 'Poupança' });
    await f.getByLabel('A cada quantos meses').fill('25');
    await f.locator('.vm-rec-preview .vm-error-line').getByText('O intervalo deve ser de 1 a 24 meses').waitFor();
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    await f.getByRole('alert').getByText('O intervalo deve ser de 1 a 24 meses').waitFor();
    await f.getByLabel('A cada quantos meses').fill('1');
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    await row(page, 'Poupança do mês').waitFor();
    const transfer = (await waitSent(sent, 'create_recurring', 4))[3];
    expect(transfer.input).toMatchObject({ accountId: account, destinationAccountId: savings, categoryId: '' });
    expect(await row(page, 'Poupança do mês').locator('.vm-rec-amount').textContent()).toBe('R$ 300,00');
    await page.close();
  });

  it('previews the past dates of a rule started three months ago and shows the run it caused', async () => {
    const { page, sent } = await open('#/lancamentos/recorrentes', 'Lançamentos recorrentes');
    await page.getByRole('button', { name: 'Nova recorrência' }).waitFor();
    await waitSent(sent, 'get_forecast', 1);
    await page.getByRole('button', { name: 'Nova recorrência' }).click();
    const f = form(page);
    await fillBasics(page, 'Aluguel', '1.500,00', 'Conta Itaú', 'Moradia');
    await f.getByLabel('Início').fill('2024-12-15');
    await f.getByLabel('Termina').selectOption({ label: 'Depois de algumas vezes' });
    await f.getByLabel('Quantas vezes').fill('12');
    await f
      .getByText('3 datas já passaram e serão lançadas como previsto, para você confirmar ou cancelar em Lançamentos.')
      .waitFor();
    await f.getByText('12 vezes no total, até 15/11/2025.').waitFor();
    const forecasts = sentOf(sent, 'get_forecast').length;
    await page.getByRole('button', { name: 'Criar recorrência' }).click();
    const aluguel = row(page, 'Aluguel');
    await aluguel.waitFor();
    // The account's opening balance is of 01/01/2025: the first date is skipped.
    const run = page.locator('.vm-recurring-run');
    await run.getByText('3 lançamentos previstos criados, 1 data pulada.', { exact: true }).waitFor();
    await run.getByText('Datas puladas e por quê').click();
    await run
      .getByText('15/12/2024 · Aluguel: é antes do saldo inicial da conta Conta Itaú (01/01/2025)', { exact: true })
      .waitFor();
    await waitSent(sent, 'get_forecast', forecasts + 1);
    const syncs = sentOf(sent, 'sync_recurring');
    // The background work's, the page's and the one after creating.
    expect(syncs.length).toBe(3);
    // The amount of an expense is negative; the estimated totals follow the list.
    expect(await aluguel.locator('.vm-rec-amount').textContent()).toBe('−R$ 1.500,00');
    // Weekly 99,90 × 52 ÷ 12 + 55,90 + 1.500,00.
    expect(await page.locator('.vm-recurring-figures').textContent()).toBe(
      'Receitas R$ 0,00Despesas −R$ 1.988,80Saldo −R$ 1.988,80',
    );
    // The rule generated entries: it can be ended, not deleted.
    expect(await aluguel.getByRole('button', { name: 'Excluir' }).count()).toBe(0);
    await aluguel.getByRole('button', { name: 'Encerrar' }).click();
    await aluguel
      .getByText('Encerrar Aluguel hoje? Os previstos futuros não confirmados são cancelados; o histórico fica.')
      .waitFor();
    await aluguel.getByRole('button', { name: 'Encerrar' }).click();
    // It ends at its last generated date, today: nothing comes after it.
    await aluguel.getByText('Próximas: 15/03/2025', { exact: true }).waitFor();
    expect((await waitSent(sent, 'end_recurring', 1))[0]).toEqual({ id: expect.any(String) });
    await page.close();
  });

  it('reads the day rules in the rows, pauses, resumes and deletes', async () => {
    const rule = (description: string, dayRule: string, dayRuleN: number) =>
      valmora.api('create_recurring', {
        input: {
          type: 'income',
          description,
          amount: 500000,
          frequency: 'monthly',
          intervalCount: 1,
          startDate: '2025-04-01',
          endDate: null,
          occurrences: null,
          accountId: account,
          creditCardId: null,
          destinationAccountId: null,
          categoryId: ids['Salário'],
          responsibleUserId: null,
          dayRule,
          dayRuleN,
          businessShift: 'none',
          amountRule: 'fixed',
          dailyAmount: null,
          daysReference: 'same_month',
        },
      });
    await rule('Salário', 'business_from_end', 1);
    await rule('Bônus', 'business_from_end', 4);
    await rule('Aluguel da sala', 'calendar_from_end', 2);
    const { page } = await open('#/lancamentos/recorrentes', 'Lançamentos recorrentes');
    const line = (d: string) => row(page, d).locator('.vm-rec-line').first().textContent();
    await row(page, 'Salário').waitFor();
    expect(await line('Salário')).toBe('Todo mês · último dia útil · Conta Itaú · Salário');
    expect(await line('Bônus')).toBe('Todo mês · 4º dia útil contando do fim · Conta Itaú · Salário');
    expect(await line('Aluguel da sala')).toBe('Todo mês · penúltimo dia do mês · Conta Itaú · Salário');
    const bonus = row(page, 'Bônus');
    expect(await bonus.locator('.vm-rec-amount').textContent()).toBe('+R$ 5.000,00');

    await bonus.getByRole('button', { name: 'Pausar' }).click();
    await bonus.getByText('Pausada', { exact: true }).waitFor();
    await bonus.getByText('Pausada: não gera nada até retomar.').waitFor();
    await bonus.getByTitle('Retomar a partir de hoje').click();
    await bonus.getByText('Ativa', { exact: true }).waitFor();

    await bonus.getByRole('button', { name: 'Excluir' }).click();
    await bonus.getByText('Excluir Bônus?', { exact: true }).waitFor();
    await bonus.getByRole('button', { name: 'Cancelar' }).click();
    await bonus.getByRole('button', { name: 'Excluir' }).click();
    await bonus.getByRole('button', { name: 'Excluir' }).click();
    await bonus.waitFor({ state: 'detached' });

    // Editing keeps the stored fields and warns about the future entries.
    await row(page, 'Salário').getByRole('button', { name: 'Editar Salário' }).click();
    await page
      .getByText('Ao salvar, os previstos futuros ainda não confirmados são refeitos com as regras novas. Os de datas passadas ficam.')
      .waitFor();
    const f = form(page);
    expect(await f.getByLabel('Valor (R$)').inputValue()).toBe('5.000,00');
    expect(await f.getByLabel('Quantos dias úteis antes do fim (1 = último)').inputValue()).toBe('1');
    await f.getByLabel('Valor (R$)').fill('5.200,00');
    await page.getByRole('button', { name: 'Salvar' }).click();
    await row(page, 'Salário').locator('.vm-rec-amount').getByText('+R$ 5.200,00').waitFor();
    await page.close();
  });
});

describe('editing a rule whose past dates are confirmed', () => {
  it('counts in the preview only the past dates that saving creates', async () => {
    await valmora.api('create_recurring', {
      input: {
        type: 'income',
        description: 'Salário Ana',
        amount: 800000,
        frequency: 'monthly',
        intervalCount: 1,
        startDate: '2025-01-05',
        endDate: null,
        occurrences: null,
        accountId: account,
        creditCardId: null,
        destinationAccountId: null,
        categoryId: ids['Salário'],
        responsibleUserId: null,
        dayRule: 'fixed',
        dayRuleN: null,
        businessShift: 'none',
        amountRule: 'fixed',
        dailyAmount: null,
        daysReference: 'same_month',
      },
    });
    await valmora.api('sync_recurring', { today: '2025-03-15' });
    const overdue = await valmora.api<{ id: string; description: string }[]>('list_overdue_pending', {
      today: '2025-03-15',
    });
    const past = overdue.filter((t) => t.description === 'Salário Ana').map((t) => t.id);
    expect(past).toHaveLength(3);
    await valmora.api('settle_pending', { ids: past, action: 'confirm', today: '2025-03-15' });

    const { page, sent } = await open('#/lancamentos/recorrentes', 'Lançamentos recorrentes');
    await row(page, 'Salário Ana').getByRole('button', { name: 'Editar Salário Ana' }).click();
    const f = form(page);
    await f.getByRole('list', { name: 'Próximas datas' }).getByText('05/04/2025').waitFor();
    // The three past dates are confirmed: saving creates none of them again.
    expect(await f.locator('.vm-rec-past').count()).toBe(0);
    const asked = (await waitSent(sent, 'preview_recurring', 1)).at(-1)!;
    expect(asked.id).toEqual(expect.any(String));
    // Another day of the month makes other dates, which saving does create.
    await f.getByLabel('Início').fill('2025-01-10');
    await f
      .getByText('3 datas já passaram e serão lançadas como previsto, para você confirmar ou cancelar em Lançamentos.')
      .waitFor();
    await page.close();
  });
});

describe('vale with its monthly credit', () => {
  it('previews the credits of a food benefit and creates the account with its rule', async () => {
    const { page, sent } = await open('#/contas', 'Contas');
    await page.getByRole('button', { name: 'Novo vale' }).click();
    await page.getByLabel('Tipo', { exact: true }).selectOption({ label: 'Vale-alimentação' });
    await page.getByLabel('Operadora').fill('Alelo');
    expect(await page.getByLabel('Crédito mensal pela empresa').isChecked()).toBe(true);
    expect(await page.getByRole('radio', { name: /^Por dia útil/ }).isChecked()).toBe(true);
    expect(await page.getByLabel('Cai no').inputValue()).toBe('business_day');
    expect(await page.getByLabel('Qual dia útil').inputValue()).toBe('5');
    expect(await page.getByLabel('Cai no').locator('option').first().textContent()).toBe('Mesmo dia do início');
    expect(await page.getByLabel('Categoria da receita').inputValue()).toBe(ids['Alimentação (benefício)']);
    await page.getByText('Preencha o valor por dia útil para ver os créditos.').waitFor();
    await page.getByLabel('Valor por dia útil (R$)').fill('33,06');
    const credits = page.getByRole('list', { name: 'Próximos créditos' });
    await credits.waitFor();
    const lines = await credits.locator('li').allTextContents();
    expect(lines).toHaveLength(4);
    for (const l of lines) expect(l).toMatch(/^\d\d\/\d\d\/20\d\dR\$ [\d.]+,\d\d\(\d+ dias úteis × R\$ 33,06\)$/);
    await page
      .getByText('Os feriados nacionais estão desligados: só sábados e domingos contam como dia não útil. Ligue em Configurações → Funções online.')
      .waitFor();
    const preview = sentOf(sent, 'preview_recurring').at(-1)!;
    expect(preview.input).toMatchObject({
      frequency: 'monthly',
      intervalCount: 1,
      startDate: '2025-03-15',
      amount: 0,
      dayRule: 'business_day',
      dayRuleN: 5,
      amountRule: 'per_business_day',
      dailyAmount: 3306,
    });

    await page.getByRole('button', { name: 'Criar vale' }).click();
    const vale = page.locator('.vm-account-row').filter({ has: page.getByText('VA Alelo', { exact: true }) });
    await vale.waitFor();
    await vale.getByText('Vale-alimentação · Alelo · crédito no 5º dia útil').waitFor();
    const [rule] = await waitSent(sent, 'create_recurring', 1);
    expect(rule.input).toMatchObject({
      type: 'income',
      description: 'Crédito VA Alelo',
      amount: 0,
      frequency: 'monthly',
      startDate: '2025-03-15',
      creditCardId: null,
      categoryId: ids['Alimentação (benefício)'],
      dailyAmount: 3306,
    });
    await page.close();
  });

  it('leaves no account behind when the credit rule is refused', async () => {
    const { page, sent } = await open('#/contas', 'Contas');
    await page.getByRole('button', { name: 'Novo vale' }).click();
    await page.getByLabel('Nome').fill('VR Caju');
    await page.getByRole('radio', { name: /^Valor fixo por mês/ }).check();
    await page.getByLabel('Valor do crédito mensal (R$)').fill('0');
    await page.getByRole('button', { name: 'Criar vale' }).click();
    await page.getByRole('alert').getByText('Informe o valor do crédito mensal, por exemplo 1.144,56.').waitFor();
    // An amount above what the command takes is refused by it, after the account was created.
    await page.getByLabel('Valor do crédito mensal (R$)').fill('999.999.999.999,00');
    await page.getByRole('button', { name: 'Criar vale' }).click();
    await waitSent(sent, 'delete_account', 1);
    await page.locator('.vm-account-form').getByRole('alert').waitFor();
    const list = await valmora.api<AccountList>('list_accounts');
    expect(list.accounts.map((a) => a.name)).not.toContain('VR Caju');
    await page.close();
  });
});

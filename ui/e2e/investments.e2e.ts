// The investments page on a fixed day (15 March 2025, for the program and for the page): the
// totals and the cards by type, the form's checks and what it sends, the quote line (quotes are
// answered by routes: nothing can be fetched offline), the quote refresh, deposits, redemptions
// and their undo, dividends, and the page on a phone.
import type { Browser, BrowserContextOptions, Locator, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface InvestmentList {
  investments: { id: string; name: string; type: string; quote: unknown; quoteSymbol: string | null }[];
  byType: { type: string; current: number }[];
  total: { current: number };
}
interface Sent {
  command: string;
  args: Record<string, unknown>;
}

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T18:00:00-03:00');

function investment(name: string, input: Record<string, unknown>) {
  return valmora.api<InvestmentList>('create_investment', {
    input: {
      name,
      institution: null,
      type: 'cdb',
      quantity: null,
      averagePrice: null,
      investedAmount: 100000,
      currentValue: 100000,
      applicationDate: null,
      responsibleUserId: null,
      indexer: null,
      indexerPercentBp: null,
      quoteSymbol: null,
      ...input,
    },
  });
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 18:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  await valmora.api('create_account', {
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
  await valmora.api('create_category', { input: { name: 'Salário', kind: 'income', parentId: null } });
  await valmora.api('create_category', { input: { name: 'Proventos', kind: 'income', parentId: null } });
  await investment('CDB Banco Azul', { investedAmount: 200000, currentValue: 210000 });
  await investment('Petrobras', { type: 'stock', investedAmount: 100000, currentValue: 90000, quoteSymbol: 'PETR4', quantity: '100' });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

type Patch = (list: InvestmentList) => void;

/** Changes every investment list the page receives; the program answers first. */
async function patchLists(page: Page, patch: Patch) {
  await page.route('**/ipc/api', async (route: Route) => {
    const body = route.request().postDataJSON() as Sent;
    const response = await route.fetch();
    if (response.status() !== 200 || !['list_investments'].includes(body.command)) {
      await route.fulfill({ response });
      return;
    }
    const list = (await response.json()) as InvestmentList;
    patch(list);
    await route.fulfill({ response, body: JSON.stringify(list) });
  });
}

/** Answers one domain command with `value` instead of the program. */
async function answer(page: Page, command: string, value: (real: unknown) => unknown) {
  await page.route('**/ipc/api', async (route: Route) => {
    const body = route.request().postDataJSON() as Sent;
    if (body.command !== command) {
      await route.fallback();
      return;
    }
    const response = await route.fetch();
    await route.fulfill({ response, body: JSON.stringify(value(await response.json())) });
  });
}

async function openInvestments(options: BrowserContextOptions = {}, setup?: (page: Page) => Promise<void>) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  const system: string[] = [];
  // How many commands had been sent when the list first answered.
  const listAnswered = { after: -1 };
  page.on('request', (request) => {
    const path = new URL(request.url()).pathname;
    if (path === '/ipc/api') sent.push(request.postDataJSON() as Sent);
    else if (path.startsWith('/ipc/')) system.push(path.slice(5));
  });
  page.on('response', (response) => {
    if (listAnswered.after < 0 && (response.request().postData() ?? '').includes('"list_investments"')) {
      listAnswered.after = sent.length;
    }
  });
  await page.clock.setFixedTime(TODAY);
  if (setup) await setup(page);
  await page.goto(`${valmora.url}#/investimentos`);
  await applicationShown(page);
  await pageTitle(page, 'Investimentos');
  await page.getByText('Valor atual da carteira').waitFor();
  return { page, sent, system, listAnswered };
}

function typeCard(page: Page, title: string): Locator {
  return page.locator('.vm-inv-type').filter({ has: page.getByRole('heading', { name: title }) });
}

function row(page: Page, name: string): Locator {
  return page.locator('.vm-inv-row').filter({ has: page.getByText(name, { exact: true }) });
}

function lastSent(sent: Sent[], command: string): Record<string, unknown> {
  const found = sent.filter((s) => s.command === command);
  expect(found.length, command).toBeGreaterThan(0);
  return found[found.length - 1].args;
}

function stat(page: Page, label: string): Locator {
  return page.locator('.vm-stat').filter({ hasText: label });
}

describe('investments page', () => {
  it('shows the totals and each type with its share, result and quote line', async () => {
    const { page, system } = await openInvestments();
    const total = stat(page, 'Valor atual da carteira');
    expect(await total.locator('.vm-stat-value').textContent()).toBe('R$ 3.000,00');
    expect(await total.locator('.vm-stat-hint').textContent()).toBe('Investido R$ 3.000,00');
    const cdb = typeCard(page, 'CDB (1)');
    await cdb.getByText('70,00% da carteira').waitFor();
    expect(await cdb.locator('.vm-inv-type-result').textContent()).toBe('+R$ 100,00 (+5,00%)');
    await typeCard(page, 'Ações (1)').getByText('30,00% da carteira').waitFor();
    await row(page, 'Petrobras').getByText('Cotação PETR4: ainda não buscada.').waitFor();
    await row(page, 'Petrobras').getByText('Ações · 100 un.').waitFor();
    expect(await page.getByText('Proventos recebidos').count()).toBe(1);
    // Quotes are off: no refresh and no button.
    expect(system).not.toContain('refresh_quotes');
    expect(await page.getByRole('button', { name: 'Atualizar cotações' }).count()).toBe(0);
  });

  it('shows 0,00% for every type of an empty portfolio and files unknown types under Outros', async () => {
    const { page } = await openInvestments({}, (p) =>
      patchLists(p, (list) => {
        list.total.current = 0;
        for (const t of list.byType) t.current = 0;
        list.byType[1].type = 'poupanca';
        for (const i of list.investments) if (i.type === 'stock') i.type = 'poupanca';
      }),
    );
    await typeCard(page, 'CDB (1)').getByText('0,00% da carteira').waitFor();
    await typeCard(page, 'Outros (1)').getByText('0,00% da carteira').waitFor();
    await row(page, 'Petrobras').getByText('Outros · 100 un.').waitFor();
  });

  it.each([
    ['2025-03-15 16:05:00', 'às 13:05'],
    ['2025-03-14T16:05:00Z', 'em 14/03/2025'],
  ])('reads a quote fetched at %s as %s', async (fetchedAt, when) => {
    const { page } = await openInvestments({}, (p) =>
      patchLists(p, (list) => {
        for (const i of list.investments)
          if (i.quoteSymbol === 'PETR4') i.quote = { price: 3850, changeBp: -125, fetchedAt };
      }),
    );
    const line = row(page, 'Petrobras').getByText('PETR4 R$ 38,50', { exact: false });
    await line.waitFor();
    expect(await line.textContent()).toBe(`PETR4 R$ 38,50 ▼ 1,25% ${when}`);
  });

  it('refreshes quotes once on opening and keeps the button usable after a refusal', async () => {
    let release: () => void = () => undefined;
    let calls = 0;
    const { page, system } = await openInvestments({}, async (p) => {
      await answer(p, 'online_status', () => [{ feature: 'quotes', enabled: true, lastFetch: null, lastError: null }]);
      await p.route('**/ipc/refresh_quotes', async (route) => {
        calls += 1;
        if (calls === 1) {
          await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ errors: [] }) });
          return;
        }
        await new Promise<void>((resolve) => {
          release = resolve;
        });
        await route.fulfill({
          status: 400,
          contentType: 'application/json',
          body: JSON.stringify({ code: 'UNKNOWN', message: 'comando desconhecido' }),
        });
      });
    });
    const button = page.getByRole('button', { name: 'Atualizar cotações' });
    await button.waitFor();
    expect(system.filter((s) => s === 'refresh_quotes')).toHaveLength(1);
    await button.click();
    const busy = page.getByRole('button', { name: 'Buscando cotações…' });
    await busy.waitFor();
    expect(await busy.isDisabled()).toBe(true);
    release();
    await button.waitFor();
    expect(await button.isEnabled()).toBe(true);
    expect(calls).toBe(2);
  });

  it('checks the form in order and sends what was typed', async () => {
    const { page, sent } = await openInvestments();
    await page.getByRole('button', { name: 'Novo investimento' }).click();
    expect(await page.getByLabel('Nome').evaluate((e) => e === document.activeElement)).toBe(true);
    await page.getByLabel('Nome').fill('CDB Banco Verde');
    await page.getByRole('button', { name: 'Cadastrar investimento' }).click();
    await page.getByText('Informe o valor investido em reais, por exemplo 1.000,00.').waitFor();
    await page.getByLabel('Valor investido (R$)').fill('1.000,00');
    await page.getByLabel('Valor atual (R$)').fill('1.000,00');
    const code = page.getByLabel('Código da cotação');
    const indexer = page.getByLabel('Rende por');
    await code.fill('bbas3');
    expect(await indexer.isDisabled()).toBe(true);
    await code.fill('');
    await indexer.selectOption('cdi');
    expect(await code.isDisabled()).toBe(true);
    await page.getByLabel('Percentual (%)').fill('0');
    await page.getByRole('button', { name: 'Cadastrar investimento' }).click();
    await page.getByText('Informe o percentual do indexador, por exemplo 110.').waitFor();
    expect(sent.filter((s) => s.command === 'create_investment')).toHaveLength(0);
    await page.getByLabel('Percentual (%)').fill('110,50');
    await page.getByLabel('Nome').press('Enter');
    await row(page, 'CDB Banco Verde').waitFor();
    expect(lastSent(sent, 'create_investment').input).toMatchObject({
      name: 'CDB Banco Verde',
      type: 'cdb',
      quantity: null,
      investedAmount: 100000,
      currentValue: 100000,
      indexer: 'cdi',
      indexerPercentBp: 11050,
      quoteSymbol: null,
    });
    await row(page, 'CDB Banco Verde').getByText('rende 110,50% do CDI', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Novo investimento' }).waitFor();
  });

  it('edits, updates the value and refuses an unreadable one', async () => {
    await investment('Fundo Teste', { type: 'fund', investedAmount: 50000, currentValue: 50000 });
    const { page, sent } = await openInvestments();
    const fund = row(page, 'Fundo Teste');
    await fund.getByRole('button', { name: 'Atualizar valor' }).click();
    const value = page.getByLabel('Valor atual de Fundo Teste');
    expect(await value.inputValue()).toBe('500,00');
    await value.fill('abc');
    await fund.getByRole('button', { name: 'Salvar' }).click();
    await fund.getByText('Informe o valor atual em reais, por exemplo 1.050,00.').waitFor();
    await value.fill('550,00');
    await value.press('Enter');
    await fund.locator('.vm-inv-value').getByText('R$ 550,00').waitFor();
    expect(lastSent(sent, 'update_investment_value')).toMatchObject({ currentValue: 55000 });

    await fund.getByRole('button', { name: 'Editar' }).click();
    expect(await page.getByLabel('Nome').inputValue()).toBe('Fundo Teste');
    expect(await page.getByLabel('Valor atual (R$)').inputValue()).toBe('550,00');
    expect(await page.getByLabel('Percentual (%)').inputValue()).toBe('100');
    await page.getByLabel('Instituição').fill('  XP  ');
    await page.getByRole('button', { name: 'Salvar' }).click();
    await row(page, 'Fundo Teste').getByText('Fundos · XP').waitFor();
    expect(lastSent(sent, 'update_investment').input).toMatchObject({ institution: 'XP', currentValue: 55000 });
  });

  it('redeems everything without an account, refuses an empty deposit and strikes an undone movement', async () => {
    await investment('Tesouro Selic', { type: 'treasury', investedAmount: 30000, currentValue: 30000 });
    await investment('LCI Casa', { type: 'lci_lca', investedAmount: 40000, currentValue: 40000 });
    const { page, sent } = await openInvestments();
    const selic = row(page, 'Tesouro Selic');
    await selic.getByRole('button', { name: 'Resgatar' }).click();
    const amount = selic.getByLabel('Valor (R$)');
    expect(await amount.inputValue()).toBe('300,00');
    expect(await amount.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await selic.getByLabel('Entra na conta').inputValue()).not.toBe('');
    await selic.getByLabel('Entra na conta').selectOption({ label: 'Nenhuma — só atualizar o investimento' });
    await selic.getByRole('button', { name: 'Resgatar' }).last().click();
    await selic.locator('.vm-inv-value').getByText('R$ 0,00').waitFor();
    expect(lastSent(sent, 'redeem_investment').input).toMatchObject({ amount: 30000, accountId: null, quantity: null });
    expect(await selic.getByRole('button', { name: 'Resgatar' }).isDisabled()).toBe(true);

    const lci = row(page, 'LCI Casa');
    await lci.getByRole('button', { name: 'Aplicar' }).click();
    await lci.getByRole('button', { name: 'Aplicar' }).last().click();
    await lci.getByText('Informe o valor da aplicação em reais.').waitFor();
    await lci.getByLabel('Valor (R$)').fill('100,00');
    await lci.getByLabel('Cotas').fill('10');
    await lci.getByText('As cotas entram e o preço médio é recalculado (investido ÷ cotas).').waitFor();
    await lci.getByRole('button', { name: 'Aplicar' }).last().click();
    await lci.locator('.vm-inv-value').getByText('R$ 500,00').waitFor();
    expect(lastSent(sent, 'deposit_investment').input).toMatchObject({ amount: 10000, quantity: '10' });
    await lci.getByRole('button', { name: 'Aplicações e resgates' }).click();
    const move = lci.locator('.vm-inv-move').filter({ hasText: 'Aplicação' });
    await move.getByText('saiu de Conta Itaú · 10 cotas', { exact: false }).waitFor();
    await move.getByRole('button', { name: 'Desfazer' }).click();
    await move.getByText('Desfeita').waitFor();
    expect(await move.locator('.vm-inv-move-text').evaluate((e) => getComputedStyle(e).textDecorationLine)).toBe('line-through');
    await lci.locator('.vm-inv-value').getByText('R$ 400,00').waitFor();
  });

  it('records a dividend into the chosen account and category', async () => {
    await investment('FII Logística', { type: 'reit', investedAmount: 100000, currentValue: 100000 });
    const { page, sent } = await openInvestments();
    const fii = row(page, 'FII Logística');
    await fii.getByRole('button', { name: 'Proventos' }).click();
    await fii.getByText('Nenhum provento lançado ainda.').waitFor();
    const category = fii.getByLabel('Categoria');
    await expect.poll(() => category.locator('option:checked').textContent()).toBe('Proventos');
    expect(await fii.getByLabel('Tipo').inputValue()).toBe('income');
    await fii.getByLabel('Valor (R$)').fill('12,34');
    await fii.getByRole('button', { name: 'Lançar provento' }).click();
    await fii.getByText('Rendimentos (FII) · entrou em Conta Itaú').waitFor();
    expect(await fii.getByLabel('Valor (R$)').inputValue()).toBe('');
    expect(await category.locator('option:checked').textContent()).toBe('Proventos');
    expect(lastSent(sent, 'add_dividend').input).toMatchObject({ kind: 'income', amount: 1234, date: '2025-03-15' });
    expect(await stat(page, 'Proventos recebidos').locator('.vm-stat-value').textContent()).toBe('R$ 12,34');
    await fii.locator('.vm-inv-move').getByRole('button', { name: 'Desfazer' }).click();
    await fii.getByText('Nenhum provento lançado ainda.').waitFor();
    expect(await stat(page, 'Proventos recebidos').locator('.vm-stat-value').textContent()).toBe('R$ 0,00');
  });

  it('asks for an account when there is none for a dividend', async () => {
    const { page, sent } = await openInvestments({}, (p) =>
      answer(p, 'list_accounts', (real) => ({ ...(real as object), accounts: [] })),
    );
    const cdb = row(page, 'CDB Banco Azul');
    await cdb.getByRole('button', { name: 'Proventos' }).click();
    await cdb.getByLabel('Valor (R$)').fill('5,00');
    await cdb.getByRole('button', { name: 'Lançar provento' }).click();
    await cdb.getByText('Escolha a conta onde o provento entrou.').waitFor();
    expect(sent.filter((s) => s.command === 'add_dividend')).toHaveLength(0);
  });

  it('archives and deletes with a question', async () => {
    await investment('Cripto Teste', { type: 'crypto', investedAmount: 1000, currentValue: 1000 });
    const { page } = await openInvestments();
    await row(page, 'Cripto Teste').getByRole('button', { name: 'Arquivar' }).click();
    await page.getByRole('button', { name: /Resgatados \(1\)/ }).click();
    await page.getByText('Arquivados: não entram nos totais nem no patrimônio.').waitFor();
    const archived = row(page, 'Cripto Teste');
    await archived.getByRole('button', { name: 'Excluir' }).click();
    await archived.getByText('Excluir Cripto Teste de vez?').waitFor();
    await archived.getByRole('group').getByRole('button', { name: 'Excluir' }).click();
    await row(page, 'Cripto Teste').waitFor({ state: 'detached' });
  });

  it('fits a phone without sideways scrolling', async () => {
    const { page } = await openInvestments({ viewport: { width: 390, height: 844 } });
    await row(page, 'Petrobras').getByRole('button', { name: 'Proventos' }).click();
    await row(page, 'Petrobras').getByRole('button', { name: 'Aplicações e resgates' }).click();
    await row(page, 'Petrobras').getByText('Nenhuma aplicação ou resgate registrado por aqui ainda.').waitFor();
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    expect(overflow).toBeLessThanOrEqual(0);
  });
});

describe('returns, history and allocation', () => {
  const period = (key: string, extra: Record<string, unknown> = {}) => ({
    key,
    from: '2025-01-10',
    to: '2025-03-15',
    startValue: 0,
    endValue: 0,
    netFlows: 0,
    gain: 1500,
    returnBp: 150,
    cdiBp: null,
    ipcaBp: null,
    percentOfCdiBp: null,
    realGainBp: null,
    ...extra,
  });

  it('shows the returns with their benchmark and the table only with several types', async () => {
    const returns = (types: number) => ({
      portfolio: {
        id: 'portfolio',
        name: 'Carteira',
        periods: [period('month', { cdiBp: 50, percentOfCdiBp: 30000 }), period('all', { cdiBp: 200, percentOfCdiBp: 7500, realGainBp: -20 })],
      },
      byType: ['cdb', 'stock'].slice(0, types).map((id) => ({ id, name: id, periods: [period('month')] })),
      byInvestment: [],
      since: '2025-01-10',
    });
    const { page } = await openInvestments({}, (p) => answer(p, 'portfolio_returns', () => returns(1)));
    const card = page.locator('.vm-inv-returns');
    const month = card.locator('.vm-inv-tile').filter({ hasText: 'No mês' });
    await month.getByText('CDI +0,50%').waitFor();
    expect(await month.locator('.vm-inv-tile-return').textContent()).toBe('+1,50%');
    await card.getByText('Desde o início (desde 10/01/2025)').waitFor();
    await card.getByText('75,00% do CDI · real -0,20%').waitFor();
    expect(await card.locator('table').count()).toBe(0);

    const again = await openInvestments({}, (p) => answer(p, 'portfolio_returns', () => returns(2)));
    const table = again.page.locator('.vm-inv-returns table');
    await table.waitFor();
    expect(await table.locator('thead th').allTextContents()).toEqual(['Tipo', 'No mês', 'No ano', 'Em 12 meses', 'Desde o início']);
    expect(await table.locator('tbody tr').first().textContent()).toBe('CDB+1,50%———');
  });

  it('keeps large gains inside their tiles on a computer and on a phone', async () => {
    const keys = ['month', 'year', '12m', 'all'];
    const returns = {
      portfolio: { id: 'portfolio', name: 'Carteira', periods: keys.map((key) => period(key, { gain: 1863868, returnBp: 1234 })) },
      byType: [],
      byInvestment: [],
      since: '2025-01-10',
    };
    for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
      const { page } = await openInvestments({ viewport }, (p) => answer(p, 'portfolio_returns', () => returns));
      const gains = page.locator('.vm-inv-tile-gain');
      await gains.first().waitFor();
      expect(await gains.allTextContents()).toEqual(keys.map(() => '+R$ 18.638,68'));
      const outside = await gains.evaluateAll((list) =>
        list.filter((g) => {
          const tile = g.closest('.vm-inv-tile')!.getBoundingClientRect();
          const range = document.createRange();
          range.selectNodeContents(g);
          const text = range.getBoundingClientRect();
          return text.right > tile.right - 1 || text.left < tile.left;
        }).length,
      );
      expect({ viewport: viewport.width, outside }).toEqual({ viewport: viewport.width, outside: 0 });
      await page.context().close();
    }
  });

  it('loads the chart for the chosen span and tells when there are too few points', async () => {
    let points = [{ date: '2025-03-01', value: 100000, invested: 100000, indexBp: 0 }];
    const { page, sent, listAnswered } = await openInvestments({}, (p) =>
      answer(p, 'portfolio_history', () => ({ points, period: null })),
    );
    const card = page.locator('.vm-inv-returns');
    await card.getByText('Ainda há poucos valores guardados. O gráfico cresce a cada atualização de valor ou cotação.').waitFor();
    expect(lastSent(sent, 'portfolio_history')).toEqual({ investmentId: null, from: '2024-03-15', today: '2025-03-15' });
    // The cards' reads went out with the list's, before its answer, and once each.
    const opening = sent.map((s) => s.command);
    for (const read of ['portfolio_returns', 'portfolio_history', 'get_allocation']) {
      expect(opening.filter((c) => c === read)).toHaveLength(1);
      expect(opening.slice(0, listAnswered.after)).toContain(read);
    }
    expect(await card.getByRole('button', { name: '1 ano' }).getAttribute('aria-pressed')).toBe('true');
    points = [
      { date: '2025-01-10', value: 100000, invested: 100000, indexBp: 0 },
      { date: '2025-02-10', value: 101000, invested: 100000, indexBp: 0 },
      { date: '2025-03-01', value: 151000, invested: 150000, indexBp: 0 },
    ];
    await card.getByRole('group', { name: 'Período do gráfico' }).getByRole('button', { name: 'Tudo' }).click();
    await card.locator('.vm-inv-invested-line').waitFor();
    expect(lastSent(sent, 'portfolio_history')).toEqual({ investmentId: null, from: null, today: '2025-03-15' });
    expect(await card.locator('.vm-inv-invested-dot').count()).toBe(1);
    await card.getByRole('button', { name: '1 mês' }).click();
    await expect.poll(() => lastSent(sent, 'portfolio_history').from).toBe('2025-02-15');
  });

  it('edits the targets: running sum, refusals and clearing', async () => {
    const { page, sent } = await openInvestments();
    const card = page.locator('.vm-inv-allocation');
    await card.getByText('Defina um alvo por tipo para ver onde aplicar.').waitFor();
    await card.getByRole('button', { name: 'Definir alvos' }).click();
    await card.getByLabel('Alvo de CDB (%)').fill('60');
    await card.getByLabel('Alvo de Ações (%)').fill('30');
    await card.getByText('Soma: 90,00% — precisa dar 100%').waitFor();
    await card.getByLabel('Alvo de FIIs (%)').fill('abc');
    await card.getByRole('button', { name: 'Salvar alvos' }).click();
    await card.getByText('Percentual inválido em FIIs.').waitFor();
    expect(sent.filter((s) => s.command === 'set_allocation_targets')).toHaveLength(0);
    await card.getByLabel('Alvo de FIIs (%)').fill('10');
    await card.getByText('Soma: 100,00%', { exact: true }).waitFor();
    await card.getByRole('button', { name: 'Salvar alvos' }).click();
    await card.getByText('Atual × alvo por tipo de investimento.').waitFor();
    expect(lastSent(sent, 'set_allocation_targets').targets).toEqual([
      { type: 'cdb', percentBp: 6000 },
      { type: 'stock', percentBp: 3000 },
      { type: 'reit', percentBp: 1000 },
    ]);
    await card.getByText('é o tipo mais abaixo do alvo.', { exact: false }).waitFor();

    await card.getByRole('button', { name: 'Editar alvos' }).click();
    expect(await card.getByLabel('Alvo de CDB (%)').inputValue()).toBe('60,00');
    for (const label of ['CDB', 'Ações', 'FIIs']) await card.getByLabel(`Alvo de ${label} (%)`).fill('');
    await card.getByText('Soma: 0,00% — deixe tudo vazio para apagar os alvos').waitFor();
    await card.getByRole('button', { name: 'Salvar alvos' }).click();
    await card.getByText('Defina um alvo por tipo para ver onde aplicar.').waitFor();
    expect(lastSent(sent, 'set_allocation_targets').targets).toEqual([]);
  });

  it('opens the evolution panel of one investment', async () => {
    const { page, sent } = await openInvestments();
    const cdb = row(page, 'CDB Banco Azul');
    await cdb.getByRole('button', { name: 'Evolução e rentabilidade' }).click();
    const panel = cdb.getByRole('region', { name: 'Evolução e rentabilidade de CDB Banco Azul' });
    await panel.getByRole('group', { name: 'Período do gráfico' }).waitFor();
    await expect.poll(() => sent.some((s) => s.command === 'portfolio_history' && s.args.investmentId !== null)).toBe(true);
  });
});

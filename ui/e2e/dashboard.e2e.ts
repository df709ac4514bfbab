// The dashboard on Saturday 13 December 2025 (for the program and for the page): the greeting by
// the hour, the first steps of a family without accounts, the result hint, an overdue invoice of a
// card on automatic debit, the category rows, customising and storing the arrangement, and one
// failing read that stays in its own block.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}

const MORNING = new Date('2025-12-13T09:30:00-03:00');
const FAMILY = 'Família Lima';

let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

async function openDashboard(valmora: Valmora, at: Date = MORNING, viewport = { width: 1280, height: 800 }) {
  const { page } = await openPage(browser, { viewport });
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(at);
  await page.goto(`${valmora.url}#/`);
  await applicationShown(page);
  return { page, sent };
}

function block(page: Page, id: string): Locator {
  return page.locator(`[data-block="${id}"]`);
}

function heading(page: Page): Locator {
  return page.getByRole('main').getByRole('heading', { level: 1 });
}

async function family(valmora: Valmora) {
  await valmora.api('setup_family', { familyName: FAMILY, ownerName: 'Carla Lima', usageMode: 'family' });
}

describe('a family without accounts', () => {
  let valmora: Valmora;

  beforeAll(async () => {
    valmora = await Valmora.start(undefined, { clock: '2025-12-13 09:30:00' });
    await family(valmora);
  });

  afterAll(async () => {
    await valmora?.stop();
  });

  it('greets by the hour with the long date', async () => {
    const { page } = await openDashboard(valmora);
    await page.getByRole('heading', { level: 1, name: `Bom dia, ${FAMILY}`, exact: true }).waitFor();
    await page.getByText('sábado, 13 de dezembro · resumo de dezembro e o que vem pela frente.', { exact: true }).waitFor();
    await page.context().close();
    for (const [at, text] of [
      ['2025-12-13T12:00:00-03:00', 'Boa tarde'],
      ['2025-12-13T04:59:00-03:00', 'Boa noite'],
      ['2025-12-13T18:00:00-03:00', 'Boa noite'],
    ] as const) {
      const other = await openDashboard(valmora, new Date(at));
      expect(await heading(other.page).textContent()).toBe(`${text}, ${FAMILY}`);
      await other.page.context().close();
    }
  });

  it('offers the four first steps, nothing due and no result hint', async () => {
    const { page } = await openDashboard(valmora);
    const start = page.locator('.vm-dash-start');
    await start.getByRole('heading', { name: 'Comece por aqui' }).waitFor();
    await start.getByText('Quatro passos e o painel começa a mostrar a vida financeira da família.', { exact: true }).waitFor();
    const links = await start.getByRole('link').evaluateAll((els) => els.map((e) => e.getAttribute('href')));
    expect(links).toEqual(['#/contas', '#/configuracoes/categorias', '#/cartoes', '#/configuracoes/dados']);
    await block(page, 'vencimentos').getByText('Nada previsto para os próximos 15 dias.').waitFor();
    const result = block(page, 'resumo').locator('.vm-stat').filter({ hasText: 'Resultado do mês' });
    await result.getByText('R$ 0,00').waitFor();
    expect(await result.locator('.vm-stat-hint').count()).toBe(0);
    // Nothing to warn about: the alerts block takes no place.
    expect(await block(page, 'alertas').isHidden()).toBe(true);
    await page.context().close();
  });
});

describe('a family with a month of entries', () => {
  let valmora: Valmora;
  let foodId = '';

  beforeAll(async () => {
    valmora = await Valmora.start(undefined, { clock: '2025-12-13 09:30:00' });
    await family(valmora);
    const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
      input: {
        name: 'Conta Itaú',
        institution: null,
        type: 'checking',
        ownerUserId: null,
        initialBalance: 500000,
        initialBalanceDate: '2025-01-01',
        benefitKind: null,
        benefitProvider: null,
      },
    });
    const account = accounts.accounts[0].id;
    const categories = await valmora.api<{ id: string; name: string }[]>('create_category', {
      input: { name: 'Feira', kind: 'expense', parentId: null },
    });
    foodId = categories.find((c) => c.name === 'Feira')!.id;
    const leisure = (
      await valmora.api<{ id: string; name: string }[]>('create_category', {
        input: { name: 'Passeios', kind: 'expense', parentId: null },
      })
    ).find((c) => c.name === 'Passeios')!.id;
    const entry = (input: Record<string, unknown>) =>
      valmora.api('create_transaction', {
        input: { accountId: account, status: 'confirmed', categoryId: null, ...input },
      });
    const salary = (
      await valmora.api<{ id: string; name: string }[]>('create_category', {
        input: { name: 'Salário', kind: 'income', parentId: null },
      })
    ).find((c) => c.name === 'Salário')!.id;
    await entry({ type: 'income', description: 'Salário', amount: 100000, date: '2025-12-05', categoryId: salary });
    await entry({ type: 'expense', description: 'Feira do mês', amount: 100000, date: '2025-12-06', categoryId: foodId });
    await entry({ type: 'expense', description: 'Cinema', amount: 25000, date: '2025-12-07', categoryId: leisure });
    const card = await valmora.api<{ cards: { id: string }[] }>('create_card', {
      input: {
        name: 'Visa Azul',
        creditLimit: 500000,
        closingDay: 1,
        dueDay: 10,
        paymentAccountId: account,
        autoDebit: true,
        businessDays: false,
      },
    });
    await valmora.api('create_card_purchase', {
      input: {
        creditCardId: card.cards[0].id,
        description: 'Loja',
        amount: 30000,
        date: '2025-11-20',
        installments: 1,
        categoryId: foodId,
      },
    });
  });

  afterAll(async () => {
    await valmora?.stop();
  });

  it('shows the month, the overdue invoice and no first steps', async () => {
    const { page, sent } = await openDashboard(valmora);
    const result = block(page, 'resumo').locator('.vm-stat').filter({ hasText: 'Resultado do mês' });
    await result.getByText('Gastou 25,00% além do que entrou', { exact: true }).waitFor();
    await result.getByText('−R$ 250,00').waitFor();
    const invoice = block(page, 'vencimentos').getByRole('link').filter({ hasText: 'Fatura Visa Azul' });
    const detail = invoice.getByText('Atrasada', { exact: true });
    await detail.waitFor();
    expect(await detail.evaluate((e) => getComputedStyle(e).color)).toBe(
      await page.evaluate(() => {
        const probe = document.createElement('span');
        probe.style.color = 'var(--vm-expense)';
        document.body.append(probe);
        const color = getComputedStyle(probe).color;
        probe.remove();
        return color;
      }),
    );
    expect(await invoice.getAttribute('href')).toBe('#/cartoes');
    expect(await page.locator('.vm-dash-start').count()).toBe(0);
    // Each read once; the subscriptions and the projects only when their block is shown.
    await block(page, 'patrimonio').locator('.vm-dash-big').waitFor();
    const reads = [
      'transaction_summary',
      'get_budget_month',
      'report_expenses_by_category',
      'get_patrimony',
      'report_cash_flow',
      'report_balance_evolution',
      'get_dashboard_layout',
      'subscriptions_overview',
      'list_projects',
    ];
    const count = (command: string) => sent.filter((s) => s.command === command).length;
    expect(reads.map(count)).toEqual([1, 1, 1, 1, 1, 1, 1, 0, 0]);
    const upcoming = sent.filter((s) => s.command === 'list_transactions').map((s) => s.args);
    expect(upcoming).toContainEqual({ filter: { from: '2025-11-01', to: '2025-12-28' }, status: 'pending' });
    await page.context().close();
  });

  it('opens a category in the reports', async () => {
    const { page } = await openPage(browser, { viewport: { width: 1280, height: 800 } });
    await page.clock.setFixedTime(MORNING);
    // The entries without category come as a category without id.
    await page.route('**/ipc/api', async (route) => {
      if ((route.request().postDataJSON() as Sent).command !== 'report_expenses_by_category') return route.continue();
      const response = await route.fetch();
      const report = await response.json();
      report.categories.push({ categoryId: null, name: 'Sem categoria', color: null, amount: 1000, count: 1, shareBp: 80, subcategories: [] });
      await route.fulfill({ response, json: report });
    });
    await page.goto(`${valmora.url}#/`);
    await applicationShown(page);
    const rows = block(page, 'categorias');
    const food = rows.getByTitle('Ver Feira em Relatórios');
    await food.waitFor();
    await food.click();
    await expect.poll(() => page.evaluate(() => window.location.hash)).toBe(`#/relatorios?categoria=${foodId}`);
    await page.goBack();
    await rows.getByTitle('Ver Sem categoria em Relatórios').click();
    await expect.poll(() => page.evaluate(() => window.location.hash)).toBe('#/relatorios?categoria=__sem-categoria__');
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    await page.context().close();
  });

  it('customises, cancels, saves, and forgets a layout without blocks', async () => {
    const { page, sent } = await openDashboard(valmora);
    await block(page, 'metas').waitFor();
    const customise = page.getByRole('button', { name: 'Personalizar painel' });
    await customise.click();
    const panel = page.locator('.vm-dash-edit-panel');
    await panel.getByText('Personalizando o painel').waitFor();
    await page.getByRole('button', { name: 'Ocultar Metas' }).click();
    const chips = () => panel.locator('.vm-dash-chip').allTextContents();
    expect(await chips()).toEqual(['Metas', 'Assinaturas', 'Projetos ativos']);
    await panel.getByRole('button', { name: 'Cancelar' }).click();
    await block(page, 'metas').waitFor();
    expect(sent.filter((s) => s.command === 'set_dashboard_layout')).toHaveLength(0);

    await customise.click();
    await page.getByRole('button', { name: 'Ocultar Metas' }).click();
    const sizes = page.getByRole('group', { name: 'Tamanho de Para onde foi o dinheiro' });
    expect(await sizes.getByRole('button', { name: 'P' }).getAttribute('aria-pressed')).toBe('true');
    await sizes.getByRole('button', { name: 'M' }).click();
    expect(await sizes.getByRole('button', { name: 'M' }).getAttribute('aria-pressed')).toBe('true');
    await panel.getByRole('button', { name: 'Projetos ativos' }).click();
    await panel.getByRole('button', { name: 'Salvar' }).click();
    expect(sent.filter((s) => s.command === 'list_projects')).toHaveLength(1);
    await block(page, 'projetos').getByText('Nenhum projeto ativo.').waitFor();
    expect(await block(page, 'metas').count()).toBe(0);
    const saved = [
      'alertas:l',
      'resumo:l',
      'vencimentos:m',
      'orcamento:m',
      'categorias:m',
      'patrimonio:s',
      'previsao:l',
      'projetos:m',
    ];
    await expect.poll(() => valmora.api('get_dashboard_layout')).toEqual(saved);
    await page.reload();
    await block(page, 'projetos').waitFor();
    expect(await page.locator('[data-block]').evaluateAll((els) => els.map((e) => e.getAttribute('data-block')))).toEqual(
      saved.map((s) => s.split(':')[0]),
    );

    // Hiding everything and saving leaves no stored layout: the next visit shows the default.
    await customise.click();
    while ((await page.getByRole('button', { name: /^Ocultar / }).count()) > 0) {
      await page.getByRole('button', { name: /^Ocultar / }).first().click();
    }
    await panel.getByRole('button', { name: 'Salvar' }).click();
    await expect.poll(() => valmora.api('get_dashboard_layout')).toBeNull();
    expect(sent.filter((s) => s.command === 'set_dashboard_layout').map((s) => s.args)).toEqual([
      { blocks: saved },
      { blocks: null },
    ]);
    await page.reload();
    await block(page, 'metas').waitFor();
    expect(await block(page, 'projetos').count()).toBe(0);
    await page.context().close();
  });

  it('moves a block from the keyboard and by dragging', async () => {
    // Tall enough for every block to be in view.
    const { page } = await openDashboard(valmora, MORNING, { width: 1280, height: 2400 });
    await block(page, 'metas').waitFor();
    await page.getByRole('button', { name: 'Personalizar painel' }).click();
    const order = () => page.locator('[data-block]').evaluateAll((els) => els.map((e) => e.getAttribute('data-block')));
    const handle = page.getByRole('button', { name: 'Arrastar Metas (espaço e setas pelo teclado)' });
    await handle.focus();
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    expect((await order()).slice(3, 6)).toEqual(['metas', 'orcamento', 'categorias']);
    await page.keyboard.press('Escape');
    expect((await order()).slice(3, 6)).toEqual(['orcamento', 'categorias', 'metas']);
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowRight');
    expect((await order()).slice(5, 7)).toEqual(['patrimonio', 'metas']);

    // A drop on another block takes its place; a move under 6 pixels is no drag.
    const from = await page.getByRole('button', { name: /^Arrastar Previsão de saldo/ }).boundingBox();
    const to = await block(page, 'resumo').boundingBox();
    await page.mouse.move(from!.x + 20, from!.y + 10);
    await page.mouse.down();
    await page.mouse.move(from!.x + 23, from!.y + 12);
    await page.mouse.up();
    expect((await order()).at(-1)).toBe('previsao');
    await page.mouse.move(from!.x + 20, from!.y + 10);
    await page.mouse.down();
    await page.mouse.move(to!.x + 100, to!.y + 60, { steps: 5 });
    await page.mouse.up();
    expect((await order()).slice(0, 3)).toEqual(['alertas', 'previsao', 'resumo']);
    await page.getByRole('button', { name: 'Cancelar' }).click();
    expect((await order()).slice(0, 3)).toEqual(['alertas', 'resumo', 'vencimentos']);
    await page.context().close();
  });

  it('shows a failing budget read in its block only', async () => {
    const { page } = await openPage(browser, { viewport: { width: 1280, height: 800 } });
    await page.clock.setFixedTime(MORNING);
    await page.route('**/ipc/api', async (route) => {
      if ((route.request().postDataJSON() as Sent).command === 'get_budget_month') {
        await route.fulfill({
          status: 400,
          contentType: 'application/json',
          body: JSON.stringify({ code: 'INTERNAL', message: 'falha ao ler o orçamento' }),
        });
        return;
      }
      await route.continue();
    });
    await page.goto(`${valmora.url}#/`);
    await applicationShown(page);
    await block(page, 'orcamento').getByText('Falha ao ler o orçamento').waitFor();
    await block(page, 'resumo').getByText('Gastou 25,00% além do que entrou').waitFor();
    await block(page, 'categorias').getByTitle('Ver Feira em Relatórios').waitFor();
    await block(page, 'patrimonio').locator('.vm-dash-big').waitFor();
    expect(await page.locator('[data-block]:not([data-block="previsao"]) .vm-dash-error').count()).toBe(1);
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    await page.context().close();
  });
});

describe('a card that owes an overdue invoice and the one due today', () => {
  let valmora: Valmora;

  beforeAll(async () => {
    valmora = await Valmora.start(undefined, { clock: '2025-12-13 09:30:00' });
    await family(valmora);
    const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
      input: { name: 'Conta', type: 'checking', initialBalance: 100000, initialBalanceDate: '2025-01-01' },
    });
    const card = await valmora.api<{ cards: { id: string }[] }>('create_card', {
      input: { name: 'Nubank', creditLimit: 500000, closingDay: 5, dueDay: 13, paymentAccountId: accounts.accounts[0].id, businessDays: false },
    });
    const categories = await valmora.api<{ id: string; name: string }[]>('create_category', {
      input: { name: 'Casa', kind: 'expense', parentId: null },
    });
    const home = categories.find((c) => c.name === 'Casa')!.id;
    const buy = (amount: number, date: string) =>
      valmora.api('create_card_purchase', {
        input: { creditCardId: card.cards[0].id, description: 'Loja', amount, date, installments: 1, categoryId: home },
      });
    await buy(12000, '2025-10-20'); // November's invoice, due 13/11: overdue
    await buy(49644, '2025-11-20'); // December's invoice, due today
  });

  afterAll(async () => {
    await valmora?.stop();
  });

  it('lists both invoices among the upcoming items', async () => {
    const { page } = await openDashboard(valmora);
    const invoices = block(page, 'vencimentos').getByRole('link').filter({ hasText: 'Fatura Nubank' });
    await invoices.nth(1).waitFor();
    const rows = await invoices.evaluateAll((links) =>
      links.map((l) => [
        l.querySelector('.vm-dash-upcoming-detail')?.textContent,
        l.querySelector('.vm-money')?.textContent?.replace(/\s/g, ' '),
      ]),
    );
    expect(rows).toEqual([
      ['Atrasada', '−R$ 120,00'],
      ['Fechada', '−R$ 496,44'],
    ]);
    await page.context().close();
  });
});

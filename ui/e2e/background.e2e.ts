// The background work that follows the start gates, with the program's clock moved from the
// day the data was written (20 February 2025) to the day it is opened (11 March 2025), the
// page's clock fixed on that day and the page's notifications replaced by a recorder:
// the due recurring entry, an invoice paid by automatic debit, two overdue invoices, a category
// spending above its usual and the bills that fall due, with their notices on "/".
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dashboardShown } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Sent {
  command: string;
  args: Record<string, unknown>;
}
interface Shown {
  title: string;
  body: string;
}
type Named = { id: string; name: string };

const TODAY = new Date('2025-03-11T12:00:00-03:00');
const SCREENSHOTS = process.env.VALMORA_SCREENSHOTS;

let valmora: Valmora;
let browser: Browser;
let market = '';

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

async function category(name: string, kind: 'expense' | 'income'): Promise<string> {
  const list = await valmora.api<Named[]>('create_category', { input: { name, kind, parentId: null } });
  return list.find((c) => c.name === name)!.id;
}

async function card(name: string, closingDay: number, dueDay: number, paymentAccountId: string, autoDebit = false) {
  const list = await valmora.api<{ cards: Named[] }>('create_card', {
    input: { name, creditLimit: 1_000_000, closingDay, dueDay, paymentAccountId, autoDebit, businessDays: false },
  });
  return list.cards.find((c) => c.name === name)!.id;
}

function purchase(creditCardId: string, description: string, amount: number, date: string, categoryId: string) {
  return valmora.api('create_card_purchase', {
    input: { creditCardId, description, amount, date, installments: 1, categoryId },
  });
}

function entry(type: 'income' | 'expense', description: string, amount: number, date: string, status: string, ids: {
  accountId: string;
  categoryId: string | null;
}) {
  return valmora.api('create_transaction', { input: { type, description, amount, date, status, ...ids } });
}

beforeAll(async () => {
  // The cards are written before their invoices close, the automatic debit starting that day.
  valmora = await Valmora.start(undefined, { clock: '2025-02-20 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  await valmora.api('set_reminders', { enabled: true, days: 3 });
  const conta = await account('Conta');
  const others = await category('Diversos', 'expense');
  const auto = await card('Auto', 1, 10, conta, true);
  const visa = await card('Visa', 25, 5, conta);
  const master = await card('Master', 27, 7, conta);
  await purchase(auto, 'Loja', 12345, '2025-02-15', others);
  await purchase(visa, 'Livraria', 5000, '2025-02-10', others);
  await purchase(master, 'Farmácia', 7000, '2025-02-12', others);
  await valmora.stop({ keepData: true });

  valmora = await Valmora.start(valmora.dataHome, { clock: '2025-03-11 12:00:00' });
  market = await category('Mercado', 'expense');
  const salary = await category('Salário', 'income');
  const ids = { accountId: conta, categoryId: others };
  for (const [date, amount] of [['2024-12-05', 10000], ['2025-01-05', 12000], ['2025-02-05', 11000], ['2025-03-02', 16000]] as const) {
    await entry('expense', 'Feira', amount, date, 'confirmed', { accountId: conta, categoryId: market });
  }
  await entry('expense', 'Conta de luz', 9000, '2025-03-08', 'pending', ids);
  await entry('expense', 'Internet', 10000, '2025-03-13', 'pending', ids);
  await entry('expense', 'Escola', 30000, '2025-03-14', 'pending', ids);
  await entry('expense', 'Condomínio', 40000, '2025-03-14', 'pending', ids);
  await entry('expense', 'Viagem', 90000, '2025-03-20', 'pending', ids);
  await valmora.api('create_liability', {
    input: {
      name: 'Financiamento',
      type: 'financing',
      originalAmount: 1_000_000,
      currentBalance: 1_000_000,
      totalInstallments: 24,
      paidInstallments: 0,
      interestRateMonthly: null,
      dueDay: 12,
      responsibleUserId: null,
      amortization: 'none',
      firstDueDate: '2025-03-12',
    },
    today: '2025-03-11',
  });
  // The planned income of the rule comes due on the 5th: the ledger gets it, the reminder does not list it.
  await valmora.api('create_recurring', {
    input: {
      type: 'income',
      description: 'Salário',
      amount: 500000,
      frequency: 'monthly',
      intervalCount: 1,
      startDate: '2025-03-05',
      accountId: conta,
      categoryId: salary,
    },
  });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

interface Opened {
  page: Page;
  sent: Sent[];
  /** The commands answered so far, in the order of their answers. */
  answered: string[];
}

/** "/" opened in `context`, with a notification recorder of the chosen permission. */
async function open(
  context: BrowserContext,
  permission: NotificationPermission,
  answer: NotificationPermission = permission,
): Promise<Opened> {
  const page = await context.newPage();
  const sent: Sent[] = [];
  const answered: string[] = [];
  const commandOf = (url: URL, body: () => unknown) =>
    url.pathname === '/ipc/api' ? (body() as Sent).command : url.pathname.slice('/ipc/'.length);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (!url.pathname.startsWith('/ipc/')) return;
    const command = commandOf(url, () => request.postDataJSON());
    sent.push({ command, args: command === 'refresh_online' ? request.postDataJSON() : request.postDataJSON()?.args });
  });
  page.on('response', (response) => {
    const url = new URL(response.url());
    if (url.pathname.startsWith('/ipc/')) answered.push(commandOf(url, () => response.request().postDataJSON()));
  });
  await page.addInitScript(
    ({ permission, answer }) => {
      const w = window as unknown as { __shown: Shown[]; __asked: number; Notification: unknown };
      w.__shown = [];
      w.__asked = 0;
      let state = permission;
      w.Notification = class {
        static get permission() {
          return state;
        }
        static async requestPermission() {
          w.__asked += 1;
          state = answer;
          return answer;
        }
        constructor(title: string, options?: { body?: string }) {
          w.__shown.push({ title, body: options?.body ?? '' });
        }
      };
    },
    { permission, answer },
  );
  await page.goto(valmora.url);
  await applicationShown(page);
  await dashboardShown(page);
  return { page, sent, answered };
}

async function newContext(init?: () => void): Promise<BrowserContext> {
  const { page } = await openPage(browser, { viewport: { width: 1280, height: 800 } });
  const context = page.context();
  await page.close();
  await context.clock.setFixedTime(TODAY);
  if (init) await context.addInitScript(init);
  return context;
}

const shown = (page: Page) => page.evaluate(() => (window as unknown as { __shown: Shown[] }).__shown);
const asked = (page: Page) => page.evaluate(() => (window as unknown as { __asked: number }).__asked);
const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);
const titles = async (page: Page) => (await shown(page)).map((s) => s.title).sort();

/** Waits until each of the commands has been answered. */
async function answeredAll({ answered }: Opened, commands: string[]) {
  await expect.poll(() => commands.filter((c) => !answered.includes(c))).toEqual([]);
}

const AUTO_PAID = { title: 'Fatura paga no débito automático', body: 'Auto 03/2025: R$ 123,45 da conta Conta em 10/03/2025' };
const OVERDUE = {
  title: '2 faturas atrasadas',
  body: 'Visa 03/2025: R$ 50,00 (venceu 05/03/2025)\nMaster 03/2025: R$ 70,00 (venceu 07/03/2025)',
};
const REMINDER = {
  title: '3 contas atrasadas e vencimentos próximos',
  body: [
    'Fatura Visa: R$ 50,00 (atrasado)',
    'Fatura Master: R$ 70,00 (atrasado)',
    'Conta de luz: R$ 90,00 (atrasado)',
    'Parcela Financiamento (12/03/2025)',
    'e mais 3',
  ].join('\n'),
};
const SPENDING = { title: 'Gasto acima do normal', body: 'Mercado: R$ 160,00 até agora, 45,45% acima do normal (R$ 110,00)' };

describe('background work', () => {
  it('generates, synchronises, refreshes and notifies in order when the app opens', async () => {
    const context = await newContext();
    const { page, sent } = await open(context, 'granted');
    await expect.poll(() => shown(page)).toHaveLength(4);
    expect(await shown(page)).toEqual(expect.arrayContaining([AUTO_PAID, OVERDUE, REMINDER, SPENDING]));
    expect((await shown(page)).slice(0, 2)).toEqual([AUTO_PAID, OVERDUE]);

    // The notices of "/" ask for the spending alerts too, whenever the page shows them; the online
    // refresh ends with a card synchronisation of its own.
    const background = ['sync_recurring', 'list_recurring', 'sync_cards', 'refresh_online', 'spending_alerts'];
    const order = sent.map((s) => s.command).filter((c) => background.includes(c));
    const cards = order.indexOf('sync_cards');
    expect(order.slice(0, cards + 1).filter((c) => c !== 'spending_alerts')).toEqual([
      'sync_recurring',
      'list_recurring',
      'sync_cards',
    ]);
    expect(order.slice(cards + 1, cards + 3).sort()).toEqual(['refresh_online', 'spending_alerts']);
    expect(sent.find((s) => s.command === 'sync_recurring')?.args).toEqual({ today: '2025-03-11' });
    expect(sent.find((s) => s.command === 'refresh_online')?.args).toEqual({ today: '2025-03-11', force: false });
    const ledger = await valmora.api<{ description: string; status: string; date: string }[]>('list_transactions', {
      filter: { from: '2025-03-01', to: '2025-03-31' },
    });
    expect(ledger).toContainEqual(expect.objectContaining({ description: 'Salário', status: 'pending', date: '2025-03-05' }));

    expect(await stored(page, 'valmora:atraso-dia')).toBe('2025-03-11');
    expect(await stored(page, 'valmora:lembrete-dia')).toBe('2025-03-11');
    expect(JSON.parse((await stored(page, 'valmora:alerta-gastos-avisados'))!)).toEqual({ month: '2025-03', keys: [market] });

    // The notices at the top of "/".
    const late = page.getByRole('alert').filter({ hasText: '2 faturas atrasadas' });
    await late.waitFor();
    expect(await late.locator('li').allTextContents()).toEqual([
      'Visa 03/2025: R$ 50,00 — venceu em 05/03/2025',
      'Master 03/2025: R$ 70,00 — venceu em 07/03/2025',
    ]);
    expect(await late.getByRole('link', { name: 'Ver cartões' }).getAttribute('href')).toBe('#/cartoes');
    await page.getByText('Débito automático: fatura Auto 03/2025 paga, R$ 123,45 da conta Conta em 10/03/2025.').waitFor();
    const spending = page.getByRole('status').filter({ hasText: 'Gasto acima do normal' });
    await spending.waitFor();
    expect(await spending.locator('li').textContent()).toBe(
      'Mercado: R$ 160,00 até agora, 45,45% acima do normal (R$ 110,00 nos últimos 3 meses com gasto)',
    );
    expect(await spending.getByRole('link', { name: 'Mercado' }).getAttribute('href')).toBe(
      `#/relatorios?categoria=${encodeURIComponent(market)}`,
    );
    await page.getByText('2 previstos já chegaram na data — aconteceram?').waitFor();
    if (SCREENSHOTS) {
      await page.screenshot({ path: `${SCREENSHOTS}/notices-1280.png`, fullPage: true });
      await page.setViewportSize({ width: 390, height: 844 });
      await page.screenshot({ path: `${SCREENSHOTS}/notices-390.png`, fullPage: true });
    }

    // Opened again on the same day: the invoice is paid already, and the rest was said today.
    const again = await open(context, 'granted');
    // The reminder has run today: only the notice's and the job's spending alerts, and the refresh.
    await answeredAll(again, ['refresh_online']);
    await expect.poll(() => again.answered.filter((c) => c === 'spending_alerts').length).toBe(2);
    expect(again.sent.filter((s) => s.command === 'list_liabilities')).toEqual([]);
    await again.page.getByText('2 faturas atrasadas').waitFor();
    expect(await shown(again.page)).toEqual([]);
    expect(await again.page.getByText(/^Débito automático/).count()).toBe(0);
    await context.close();
  });

  it('shows nothing and keeps the keys while permission is denied, and notifies once granted', async () => {
    const context = await newContext();
    const denied = await open(context, 'denied');
    await expect.poll(() => asked(denied.page)).toBe(3);
    expect(await shown(denied.page)).toEqual([]);
    for (const key of ['valmora:atraso-dia', 'valmora:lembrete-dia', 'valmora:alerta-gastos-avisados']) {
      expect(await stored(denied.page, key)).toBeNull();
    }
    const granted = await open(context, 'default', 'granted');
    await expect.poll(() => titles(granted.page)).toEqual([OVERDUE.title, REMINDER.title, SPENDING.title].sort());
    expect(await stored(granted.page, 'valmora:atraso-dia')).toBe('2025-03-11');
    await context.close();
  });

  it('neither asks for nor shows the spending alerts while they are switched off', async () => {
    const context = await newContext(() => localStorage.setItem('valmora:alerta-gastos', '0'));
    const opened = await open(context, 'granted');
    const { page, sent } = opened;
    await expect.poll(() => titles(page)).toEqual([OVERDUE.title, REMINDER.title].sort());
    await answeredAll(opened, ['refresh_online']);
    await page.getByText('2 previstos já chegaram na data — aconteceram?').waitFor();
    expect(sent.filter((s) => s.command === 'spending_alerts')).toEqual([]);
    expect(await page.getByText('Gasto acima do normal').count()).toBe(0);
    await context.close();
  });

  it('counts the planned entries that the opening generation makes, even when it answers after the notice read', async () => {
    const accounts = await valmora.api<{ accounts: Named[] }>('list_accounts', {});
    await valmora.api('create_recurring', {
      input: {
        type: 'expense',
        description: 'Academia',
        amount: 12000,
        frequency: 'monthly',
        intervalCount: 1,
        startDate: '2025-03-09',
        accountId: accounts.accounts.find((a) => a.name === 'Conta')!.id,
        categoryId: market,
      },
    });
    const context = await newContext();
    // The generation is held until the notice of the planned entries has had its answer.
    let noticeRead: () => void = () => {};
    const read = new Promise<void>((resolve) => (noticeRead = resolve));
    context.on('response', (response) => {
      if ((response.request().postData() ?? '').includes('"list_overdue_pending"')) noticeRead();
    });
    await context.route('**/ipc/api', async (route) => {
      if ((route.request().postData() ?? '').includes('"sync_recurring"')) await read;
      await route.continue();
    });
    const { page } = await open(context, 'granted');
    await page.getByText('3 previstos já chegaram na data — aconteceram?').waitFor();
    await page.getByRole('button', { name: 'Revisar' }).click();
    const review = page.getByRole('list', { name: 'Previstos vencidos' });
    await review.locator('li').filter({ hasText: 'Academia' }).getByText('−R$ 120,00').waitFor();
    await context.close();
  });
});

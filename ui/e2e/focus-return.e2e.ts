// Where the keyboard's focus goes as the forms and questions of the pages open and close, on a
// fixed day (15 March 2025): into the form's first field as it opens, and back to the control
// that opened it as it closes with Escape or "Cancelar" (not to the page's body, from which Tab
// would start again at the top).
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';
import { createAccount, createCategory, createEntry, entryRow } from './ledger';

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T12:00:00-03:00');

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'family' });
  await valmora.api('add_family_member', { name: 'Bruno' });
  const bank = await createAccount(valmora, 'Conta Itaú', { initialBalance: 500000 });
  const home = await createCategory(valmora, 'Moradia');
  await createCategory(valmora, 'Lazer');
  await createEntry(valmora, { description: 'Feira', amount: 21000, date: '2025-03-10', accountId: bank, categoryId: home });
  const cards = await valmora.api<{ cards: { id: string }[] }>('create_card', {
    input: { name: 'Azul', creditLimit: 500000, closingDay: 20, dueDay: 27, paymentAccountId: bank, businessDays: false },
  });
  // March's invoice is open.
  await valmora.api('create_card_purchase', {
    input: { creditCardId: cards.cards[0].id, description: 'Loja', amount: 30000, date: '2025-03-05', installments: 1, categoryId: home },
  });
  await valmora.api('create_liability', {
    input: {
      name: 'Empréstimo',
      type: 'loan',
      originalAmount: 100000,
      currentBalance: 100000,
      totalInstallments: 10,
      paidInstallments: 0,
      interestRateMonthly: null,
      dueDay: 10,
      responsibleUserId: null,
      amortization: 'none',
      firstDueDate: '2025-04-10',
    },
    today: '2025-03-15',
  });
  await valmora.api('create_goal', {
    input: {
      name: 'Viagem',
      targetAmount: 500000,
      deadline: null,
      responsibleUserId: null,
      description: null,
      accountId: null,
      inflationAdjusted: false,
      reserveMonths: null,
    },
  });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function open(hash: string): Promise<Page> {
  const { page } = await openPage(browser, { viewport: { width: 1280, height: 800 } });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}${hash}`);
  await applicationShown(page);
  return page;
}

/** The focused element as a user hears it: a field by its label, a control by its name. */
function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLInputElement | null;
    if (!el || el === document.body) return '(página)';
    const label = el.labels?.[0]?.textContent;
    return (el.getAttribute('aria-label') ?? label ?? el.textContent ?? '').trim();
  });
}

/** Whether the focused element lies inside `scope`. */
function focusedInside(scope: Locator): Promise<boolean> {
  return scope.evaluate((el) => el.contains(document.activeElement));
}

interface Case {
  form: string;
  hash: string;
  /** Brings the page to where the opening control is. */
  before?: (page: Page) => Promise<void>;
  /** The control that opens the form. */
  opener: (page: Page) => Locator;
  /** The focused field once it is open. */
  first: string;
  /** Where the opener lives, when its name is shared with others on the page. */
  within?: (page: Page) => Locator;
}

const button = (name: string) => (page: Page) => page.getByRole('button', { name, exact: true });

const CASES: Case[] = [
  { form: 'new entry', hash: '#/lancamentos', opener: button('Novo lançamento'), first: 'Descrição' },
  {
    form: 'entry edited in its row',
    hash: '#/lancamentos',
    opener: (page) => entryRow(page, 'Feira').getByRole('button', { name: 'Editar' }),
    first: 'Descrição',
    within: (page) => page.locator('.vm-entry-row').first(),
  },
  {
    form: 'card purchase',
    hash: '#/cartoes',
    before: (page) => page.getByRole('button', { name: 'Abrir faturas de Azul' }).click(),
    opener: button('Nova compra'),
    first: 'Descrição',
  },
  {
    form: 'invoice prepayment',
    hash: '#/cartoes',
    before: (page) => page.getByRole('button', { name: 'Abrir faturas de Azul' }).click(),
    opener: button('Adiantar pagamento'),
    first: 'Valor (R$)',
  },
  { form: 'debt payment', hash: '#/dividas', opener: button('Registrar pagamento'), first: 'Quanto o saldo devedor diminuiu (R$)' },
  { form: 'goal deposit', hash: '#/metas', opener: button('Aportar em Viagem'), first: 'Valor do aporte (R$)' },
  { form: 'budget', hash: '#/orcamento', opener: button('Adicionar orçamento'), first: 'Categoria' },
  { form: 'account', hash: '#/contas', opener: button('Nova conta'), first: 'Nome' },
  { form: 'meal voucher', hash: '#/contas', opener: button('Novo vale'), first: 'Operadora' },
  { form: 'recurring entry', hash: '#/lancamentos/recorrentes', opener: button('Nova recorrência'), first: 'Descrição' },
  { form: 'investment', hash: '#/investimentos', opener: button('Novo investimento'), first: 'Nome' },
  { form: 'asset', hash: '#/patrimonio', opener: button('Novo bem'), first: 'Nome' },
  { form: 'project', hash: '#/projetos', opener: button('Novo projeto'), first: 'Nome' },
  { form: 'member password', hash: '#/configuracoes/seguranca', opener: button('Criar senha'), first: 'Senha provisória de Bruno' },
];

describe('focus of the forms', () => {
  for (const c of CASES) {
    it(`goes into the ${c.form} form as it opens and back to its opener as it closes`, async () => {
      const page = await open(c.hash);
      await c.before?.(page);
      const opener = c.opener(page);
      const name = (await opener.getAttribute('aria-label')) ?? (await opener.textContent())!.trim();
      for (const close of ['Escape', 'Cancelar'] as const) {
        await opener.click();
        await expect.poll(() => focused(page)).toBe(c.first);
        if (close === 'Escape') await page.keyboard.press('Escape');
        else await page.locator('form:has(:focus)').getByRole('button', { name: 'Cancelar', exact: true }).click();
        await expect.poll(() => focused(page), { timeout: 2000 }).toBe(name);
        if (c.within) expect(await focusedInside(c.within(page))).toBe(true);
      }
      await page.context().close();
    });
  }

  it('goes into the question of cancelling an entry and back to the row as it is answered "Voltar"', async () => {
    const page = await open('#/lancamentos');
    await pageTitle(page, 'Lançamentos');
    const row = entryRow(page, 'Feira');
    await row.getByRole('button', { name: 'Cancelar', exact: true }).click();
    const question = row.getByRole('group', { name: 'Cancelar lançamento?' });
    await question.waitFor();
    // The way back is where the focus lands: Enter at once must not cancel the entry.
    await expect.poll(() => focused(page)).toBe('Voltar');
    await question.getByRole('button', { name: 'Voltar' }).click();
    await expect.poll(() => focused(page)).toBe('Cancelar');
    expect(await focusedInside(row)).toBe(true);
    await page.context().close();
  });
});

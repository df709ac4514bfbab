// The card bill among the dashboard's coming payments, on two fixed days: on 15 June 2025 the June
// invoice, still open (it closes on the 20th) and due on the 27th, is listed as "Aberta" with what
// it holds so far; on 28 July 2025, with more overdue planned entries than the list has places,
// the July invoice due that very day is still listed.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dashboardShown } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';
import { createAccount, createCategory, createEntry } from './ledger';

let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

interface Shown {
  day: string;
  label: string;
  detail: string;
  amount: string;
}

/** The dashboard on `now`, and the items of "Próximos vencimentos" as shown. */
async function upcoming(valmora: Valmora, now: Date): Promise<{ page: Page; items: Shown[] }> {
  const { page } = await openPage(browser, { viewport: { width: 1280, height: 800 } });
  await page.clock.setFixedTime(now);
  await page.goto(valmora.url);
  await applicationShown(page);
  await dashboardShown(page);
  const block = page.locator('[data-block="vencimentos"]');
  await block.locator('.vm-dash-upcoming li').first().waitFor();
  const items = await block.locator('.vm-dash-upcoming li').evaluateAll((lis) =>
    lis.map((li) => ({
      day: `${li.querySelector('.vm-dash-date-day')!.textContent} ${li.querySelector('.vm-dash-date-month')!.textContent}`,
      label: li.querySelector('.vm-dash-upcoming-label')!.textContent ?? '',
      detail: li.querySelector('.vm-dash-upcoming-detail')!.textContent ?? '',
      amount: li.querySelector('.vm-money')!.textContent ?? '',
    })),
  );
  return { page, items };
}

async function family(valmora: Valmora): Promise<{ bank: string; card: string; food: string }> {
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const bank = await createAccount(valmora, 'Conta Itaú', { initialBalance: 500000 });
  const food = await createCategory(valmora, 'Mercado');
  // Closes on the 20th, due on the 27th moved to the next business day.
  const cards = await valmora.api<{ cards: { id: string }[] }>('create_card', {
    input: { name: 'Cartão Azul', creditLimit: 500000, closingDay: 20, dueDay: 27, paymentAccountId: bank, businessDays: true },
  });
  return { bank, card: cards.cards[0].id, food };
}

function buy(valmora: Valmora, card: string, categoryId: string, description: string, amount: number, date: string) {
  return valmora.api('create_card_purchase', {
    input: { creditCardId: card, description, amount, date, installments: 1, categoryId },
  });
}

describe('an open invoice due within the horizon', () => {
  let valmora: Valmora;
  beforeAll(async () => {
    valmora = await Valmora.start(undefined, { clock: '2025-06-15 10:00:00' });
    const { bank, card, food } = await family(valmora);
    // June's invoice (21 May to 20 June): 125,40 + 240,00 + 304,00 = 669,40.
    await buy(valmora, card, food, 'Farmácia', 12540, '2025-05-25');
    await buy(valmora, card, food, 'Posto', 24000, '2025-06-03');
    await buy(valmora, card, food, 'Feira', 30400, '2025-06-14');
    await createEntry(valmora, { description: 'Conta de luz', amount: 18000, date: '2025-06-25', accountId: bank, categoryId: food, status: 'pending' });
  });
  afterAll(async () => {
    await valmora?.stop();
  });

  it('is listed as "Aberta" with what it holds so far', async () => {
    const { page, items } = await upcoming(valmora, new Date('2025-06-15T10:00:00-03:00'));
    expect(items).toEqual([
      { day: '25 jun', label: 'Conta de luz', detail: 'Mercado · Conta Itaú', amount: '−R$ 180,00' },
      { day: '27 jun', label: 'Fatura Cartão Azul', detail: 'Aberta', amount: '−R$ 669,40' },
    ]);
    await page.context().close();
  });
});

describe('an invoice due today behind many overdue planned entries', () => {
  let valmora: Valmora;
  beforeAll(async () => {
    valmora = await Valmora.start(undefined, { clock: '2025-07-28 10:00:00' });
    const { bank, card, food } = await family(valmora);
    // July's invoice (21 June to 20 July), due on Sunday the 27th, so on Monday the 28th.
    await buy(valmora, card, food, 'Posto', 45000, '2025-07-02');
    for (let day = 1; day <= 9; day++) {
      await createEntry(valmora, {
        description: `Boleto ${day}`,
        amount: 1000 * day,
        date: `2025-07-${String(day + 10).padStart(2, '0')}`,
        accountId: bank,
        categoryId: food,
        status: 'pending',
      });
    }
  });
  afterAll(async () => {
    await valmora?.stop();
  });

  it('keeps the invoice among the eight places', async () => {
    const { page, items } = await upcoming(valmora, new Date('2025-07-28T10:00:00-03:00'));
    expect(items).toHaveLength(8);
    expect(items.map((i) => i.label)).toEqual([...[1, 2, 3, 4, 5, 6, 7].map((d) => `Boleto ${d}`), 'Fatura Cartão Azul']);
    expect(items[7]).toEqual({ day: '28 jul', label: 'Fatura Cartão Azul', detail: 'Fechada', amount: '−R$ 450,00' });
    await page.context().close();
  });
});

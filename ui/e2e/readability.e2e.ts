// Reading the pages of a month in use on a fixed day (15 December 2025), on a computer (1280×800)
// and on a phone (390×844), in both themes: text against its background reaches 4.5:1 by the
// computed colours, every amount is shown whole, and the phone pages keep what matters in view.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';
import { createAccount, createCategory, createEntry } from './ledger';

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-12-15T12:00:00-03:00');
const COMPUTER = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
type Theme = 'light' | 'dark';

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-12-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' });
  const itau = await createAccount(valmora, 'Conta Itaú', { initialBalance: 1000000, initialBalanceDate: '2025-01-01' });
  const home = await createCategory(valmora, 'Moradia');
  const food = await createCategory(valmora, 'Alimentação');
  const market = await createCategory(valmora, 'Mercado', 'expense', food);
  const salary = await createCategory(valmora, 'Salário', 'income');
  const entry = (description: string, amount: number, date: string, categoryId: string, more: Record<string, unknown> = {}) =>
    createEntry(valmora, { description, amount, date, accountId: itau, categoryId, ...more });
  await entry('Salário', 825050, '2025-12-05', salary, { type: 'income' });
  await entry('Feira do mês', 140000, '2025-12-10', market);
  await entry('Aluguel e condomínio', 1155191, '2025-12-10', home);
  await entry('Conta de luz', 23000, '2025-12-20', home, { status: 'pending' });
  await entry('Padaria', 1500, '2025-12-20', food, { status: 'pending' });
  await entry('Aluguel', 950000, '2025-11-10', home);
  // A long description among the year's biggest expenses.
  await entry('Material de construção para a reforma da cozinha e do banheiro', 300000, '2025-11-20', home);
  const card = await valmora.api<{ cards: { id: string }[] }>('create_card', {
    input: { name: 'Nubank', brand: 'Mastercard', creditLimit: 500000, closingDay: 5, dueDay: 20, paymentAccountId: itau, businessDays: false },
  });
  const buy = (description: string, amount: number, date: string) =>
    valmora.api('create_card_purchase', {
      input: { creditCardId: card.cards[0].id, description, amount, date, installments: 1, categoryId: home },
    });
  await buy('Loja', 12000, '2025-10-20'); // November's invoice: overdue
  await buy('Sofá', 49644, '2025-11-20'); // December's invoice: closed
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function open(hash: string, viewport = COMPUTER, theme: Theme = 'light'): Promise<Page> {
  const { page } = await openPage(browser, { viewport, colorScheme: theme });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}${hash}`);
  await applicationShown(page);
  return page;
}

interface LowContrast {
  text: string;
  ratio: number;
  color: string;
  background: string;
}

/**
 * Every visible text of the page whose colour, over the backgrounds under it, reaches less than
 * 4.5:1 (disabled controls and faded elements left out). Colours are read as the browser computed
 * them and turned into sRGB through a canvas.
 */
function lowContrast(page: Page): Promise<LowContrast[]> {
  return page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
    const rgba = (css: string): [number, number, number, number] => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = '#000';
      ctx.fillStyle = css;
      ctx.fillRect(0, 0, 1, 1);
      const d = ctx.getImageData(0, 0, 1, 1).data;
      return [d[0], d[1], d[2], d[3] / 255];
    };
    const over = (top: number[], under: number[]) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3]));
    const luminance = (c: number[]) =>
      c
        .map((v) => v / 255)
        .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
        .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const backgroundOf = (el: Element): number[] => {
      const layers: number[][] = [];
      for (let at: Element | null = el; at; at = at.parentElement) {
        const bg = rgba(getComputedStyle(at).backgroundColor);
        if (bg[3] > 0) layers.push(bg);
        if (bg[3] >= 1) break;
      }
      let color = [255, 255, 255];
      for (const layer of layers.reverse()) color = over(layer, color);
      return color;
    };
    const faded = (el: Element) => {
      for (let at: Element | null = el; at; at = at.parentElement) {
        if (Number(getComputedStyle(at).opacity) < 1) return true;
        if (at.matches(':disabled, [aria-disabled="true"]')) return true;
      }
      return false;
    };
    const found: { text: string; ratio: number; color: string; background: string }[] = [];
    for (const el of document.querySelectorAll('body *')) {
      if (el instanceof SVGElement || el.closest('svg, .vm-sr-only, [aria-hidden="true"] svg')) continue;
      const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
      if (own.length === 0) continue;
      const style = getComputedStyle(el);
      if (style.visibility !== 'visible' || el.getClientRects().length === 0 || faded(el)) continue;
      const background = backgroundOf(el);
      const color = over(rgba(style.color), background);
      const [a, b] = [luminance(color), luminance(background)];
      const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      if (ratio < 4.5) {
        found.push({
          text: own.map((n) => n.textContent!.trim()).join(' '),
          ratio: Math.round(ratio * 100) / 100,
          color: style.color,
          background: `rgb(${background.map(Math.round).join(' ')})`,
        });
      }
    }
    return found;
  });
}

/** The texts inside `scope` that are cut: wider than their box, or past the right edge of `within`. */
function cutTexts(scope: Locator, within: string): Promise<string[]> {
  return scope.evaluateAll((elements, selector) => {
    const cut: string[] = [];
    for (const el of elements) {
      if (el.getClientRects().length === 0) continue;
      const box = (el.closest(selector) ?? el).getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(el);
      const text = range.getBoundingClientRect();
      if (el.scrollWidth > el.clientWidth + 1 || text.right > box.right + 0.5 || text.left < box.left - 0.5) {
        cut.push((el.textContent ?? '').trim());
      }
    }
    return cut;
  }, within);
}

describe('contrast', () => {
  for (const theme of ['light', 'dark'] as const) {
    it(`reaches 4.5:1 for every text of the entries, cards, calendar and dashboard pages (${theme} theme)`, async () => {
      const checks: [string, (page: Page) => Promise<void>][] = [
        ['#/lancamentos', (p) => p.getByText('Previsto').first().waitFor()],
        ['#/cartoes', async (p) => {
          await p.getByRole('button', { name: 'Abrir faturas de Nubank' }).click();
          await p.locator('.vm-invoice-badge').first().waitFor();
        }],
        ['#/calendario', (p) => p.locator('.vm-cal-net').first().waitFor()],
        ['#/', (p) => p.locator('[data-block="vencimentos"] a').first().waitFor()],
      ];
      for (const [hash, ready] of checks) {
        const page = await open(hash, COMPUTER, theme);
        await ready(page);
        expect({ hash, low: await lowContrast(page) }).toEqual({ hash, low: [] });
        await page.context().close();
      }
    });
  }
});

describe('amounts shown whole', () => {
  it('keeps the net of each calendar day and its overdue mark inside the cell', async () => {
    for (const viewport of [COMPUTER, PHONE]) {
      const page = await open('#/calendario', viewport);
      await pageTitle(page, 'Calendário');
      const nets = page.locator('.vm-cal-net');
      await nets.first().waitFor();
      // The tenth: −R$ 12.951,91 in full on a computer, −13 mil on a phone.
      const tenth = page.locator('.vm-cal-day').filter({ has: page.locator('.vm-cal-number', { hasText: /^10$/ }) });
      const shown = await tenth.locator('.vm-cal-net > *').evaluateAll((spans) =>
        spans.filter((s) => getComputedStyle(s).display !== 'none').map((s) => s.textContent),
      );
      expect(shown).toEqual([viewport === COMPUTER ? '−R$ 12.951,91' : '−13 mil']);
      expect(await cutTexts(page.locator('.vm-cal-net > *, .vm-cal-count'), '.vm-cal-day')).toEqual([]);
      await page.context().close();
    }
  });

  it('fits the month total inside the ring of the expenses donut', async () => {
    const page = await open('#/');
    const donut = page.locator('[data-block="categorias"] .vm-donut');
    const value = donut.locator('.vm-donut-center-value');
    await value.waitFor();
    expect(await value.textContent()).toBe('R$ 12.951,91');
    const fits = await donut.evaluate((d) => {
      const ring = d.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(d.querySelector('.vm-donut-center-value')!);
      const text = range.getBoundingClientRect();
      // The hole's radius is 0.66 of half the ring's size; the text's corners stay inside it.
      const [cx, cy, hole] = [ring.left + ring.width / 2, ring.top + ring.height / 2, (ring.width / 2) * 0.66];
      return [text.left, text.right].every((x) => [text.top, text.bottom].every((y) => Math.hypot(x - cx, y - cy) <= hole));
    });
    expect(fits).toBe(true);
    await page.context().close();
  });

  it('writes the brand on the card picture without breaking a word', async () => {
    const page = await open('#/cartoes');
    const picture = page.locator('.vm-card-picture').first();
    await picture.waitFor();
    expect(await picture.textContent()).toBe('MASTERCARD');
    const lines = await picture.evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    });
    expect(lines).toBe(1);
    expect(await cutTexts(picture, '.vm-card-picture')).toEqual([]);
    await page.context().close();
  });
});

describe('on a phone', () => {
  it('starts the list of entries near the top and shows the filters whole', async () => {
    const page = await open('#/lancamentos', PHONE);
    await page.getByText('Feira do mês').waitFor();
    const stats = await page.locator('.vm-entries-stats').boundingBox();
    expect(stats!.height).toBeLessThan(120);
    const firstDay = await page.locator('.vm-entries-day').first().boundingBox();
    expect(firstDay!.y).toBeLessThan(PHONE.height);
    // Each drop-down is wider than its chosen text and its arrow.
    const narrow = await page.locator('.vm-filter-select').evaluateAll((selects) => {
      const ctx = document.createElement('canvas').getContext('2d')!;
      return (selects as HTMLSelectElement[])
        .filter((s) => s.getClientRects().length > 0)
        .filter((s) => {
          const style = getComputedStyle(s);
          ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
          const text = ctx.measureText(s.selectedOptions[0]?.textContent ?? '').width;
          return text + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) > s.clientWidth;
        })
        .map((s) => s.selectedOptions[0]?.textContent);
    });
    expect(narrow).toEqual([]);
    await page.context().close();
  });

  it('keeps the year review inside the screen', async () => {
    const page = await open('#/relatorios/retrospectiva', PHONE);
    await card(page, 'Para onde foi o dinheiro').waitFor();
    await card(page, 'Os maiores gastos').waitFor();
    const sideways = await page.evaluate(() => {
      const main = document.querySelector('main')!;
      return { main: main.scrollWidth - main.clientWidth, doc: document.documentElement.scrollWidth - window.innerWidth };
    });
    expect(sideways).toEqual({ main: 0, doc: 0 });
    for (const title of ['Para onde foi o dinheiro', 'Os maiores gastos']) {
      expect((await card(page, title).boundingBox())!.width).toBeLessThanOrEqual(PHONE.width);
    }
    await page.context().close();
  });

  it('keeps the key column of the forecast and of the comparison in view', async () => {
    const checks: [string, string][] = [
      ['#/lancamentos/recorrentes', 'Saldo final'],
      ['#/relatorios', 'Variação'],
    ];
    for (const [hash, name] of checks) {
      const page = await open(hash, PHONE);
      const header = page.getByRole('columnheader', { name, exact: true }).first();
      await header.waitFor();
      const box = (await header.boundingBox())!;
      expect({ hash, right: box.x + box.width <= PHONE.width, left: box.x >= 0 }).toEqual({ hash, right: true, left: true });
      await page.context().close();
    }
  });
});

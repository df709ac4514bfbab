// Reading the pages of a month in use on a fixed day (15 December 2025), on a computer (1280×800)
// and on a phone (390×844), in both themes: on every page text against its background reaches
// 4.5:1 by the computed colours and no text is under 11 px, every amount and label is shown
// whole, and the phone pages keep what matters in view.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { card, pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';
import { furnishHousehold } from './household';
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
  const transport = await createCategory(valmora, 'Transporte');
  await createCategory(valmora, 'Manutenção', 'expense', transport);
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
  // The twelfth: two planned entries whose date has passed.
  await entry('Gás', 12000, '2025-12-12', home, { status: 'pending' });
  await entry('Reembolso do plano', 8000, '2025-12-12', salary, { type: 'income', status: 'pending' });
  const card = await valmora.api<{ cards: { id: string }[] }>('create_card', {
    input: { name: 'Nubank', brand: 'Mastercard', creditLimit: 500000, closingDay: 5, dueDay: 20, paymentAccountId: itau, businessDays: false },
  });
  const buy = (description: string, amount: number, date: string) =>
    valmora.api('create_card_purchase', {
      input: { creditCardId: card.cards[0].id, description, amount, date, installments: 1, categoryId: home },
    });
  await buy('Loja', 12000, '2025-10-20'); // November's invoice: overdue
  await buy('Sofá', 49644, '2025-11-20'); // December's invoice: closed
  await furnishHousehold(valmora, { accountId: itau, categoryId: home, year: 2025, month: 12 });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function open(hash: string, viewport = COMPUTER, theme: Theme = 'light'): Promise<Page> {
  const { page } = await openPage(browser, { viewport, colorScheme: theme, reducedMotion: 'reduce' });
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

interface Reading {
  /** Texts under 4.5:1 against what lies under them. */
  low: LowContrast[];
  /** Texts drawn under 11 px, with their size. */
  small: string[];
}

/**
 * Every visible text of the page whose colour, over the backgrounds under it, reaches less than
 * 4.5:1 (disabled controls left out; a faded element's text counts as faded), and every text
 * drawn under 11 px (the charts' texts included). Colours are read as the browser computed them
 * and turned into sRGB through a canvas.
 */
function readPage(page: Page): Promise<Reading> {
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
    // The colours a text may stand on: its backgrounds composed, and, under a gradient, each of
    // the gradient's colours over what lies beneath it.
    const backgroundsOf = (el: Element): number[][] => {
      const layers: number[][] = [];
      let stops: number[][] = [];
      for (let at: Element | null = el; at; at = at.parentElement) {
        const style = getComputedStyle(at);
        const bg = rgba(style.backgroundColor);
        if (bg[3] > 0) layers.push(bg);
        const image = style.backgroundImage.match(/(?:rgba?|oklch|oklab|lab|lch|hsla?)\([^)]*\)/g);
        if (image) {
          stops = image.map(rgba);
          break;
        }
        if (bg[3] >= 1) break;
      }
      const color = [255, 255, 255];
      const compose = (base: number[]) => layers.reduceRight((under, layer) => over(layer, under), base);
      if (stops.length === 0) return [compose(color)];
      return stops.map((stop) => compose(over(stop, color)));
    };
    const disabled = (el: Element) => el.closest(':disabled, [aria-disabled="true"]') !== null;
    const opacity = (el: Element) => {
      let product = 1;
      for (let at: Element | null = el; at; at = at.parentElement) product *= Number(getComputedStyle(at).opacity);
      return product;
    };
    const low: LowContrast[] = [];
    const small: string[] = [];
    for (const el of document.querySelectorAll('body *')) {
      const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
      if (own.length === 0) continue;
      const style = getComputedStyle(el);
      if (style.visibility !== 'visible' || el.getClientRects().length === 0 || el.closest('.vm-sr-only')) continue;
      const text = own.map((n) => n.textContent!.trim()).join(' ');
      if (parseFloat(style.fontSize) < 11) small.push(`${text} (${style.fontSize})`);
      if (el instanceof SVGElement || disabled(el)) continue;
      const ink = rgba(style.color);
      ink[3] *= opacity(el);
      const ratios = backgroundsOf(el).map((background) => {
        const [a, b] = [luminance(over(ink, background)), luminance(background)];
        return { background, ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
      });
      const { background, ratio } = ratios.reduce((worst, r) => (r.ratio < worst.ratio ? r : worst));
      if (ratio < 4.5) {
        low.push({
          text,
          ratio: Math.round(ratio * 100) / 100,
          color: style.color,
          background: `rgb(${background.map(Math.round).join(' ')})`,
        });
      }
    }
    return { low, small };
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

/** Every page of the interface, and what shows that its content has come. */
const PAGES: [string, ((page: Page) => Promise<void>)?][] = [
  ['#/', (p) => p.locator('[data-block="vencimentos"] a').first().waitFor()],
  ['#/lancamentos', (p) => p.getByText('Previsto').first().waitFor()],
  ['#/lancamentos/recorrentes', (p) => p.getByText('Ativa', { exact: true }).first().waitFor()],
  ['#/lancamentos/assinaturas'],
  ['#/lancamentos/divisao'],
  ['#/calendario', (p) => p.locator('.vm-cal-net').first().waitFor()],
  ['#/contas'],
  ['#/cartoes', (p) => p.locator('.vm-card-picture').first().waitFor()],
  [
    '#/cartoes',
    async (p) => {
      await p.getByRole('button', { name: 'Abrir faturas de Nubank' }).click();
      await p.locator('.vm-invoice-badge').first().waitFor();
    },
  ],
  ['#/orcamento'],
  ['#/metas'],
  ['#/projetos'],
  ['#/patrimonio'],
  ['#/investimentos', (p) => p.locator('.vm-inv-history svg').first().waitFor()],
  ['#/dividas'],
  ['#/relatorios', (p) => p.locator('.vm-donut').first().waitFor()],
  ['#/relatorios/imposto-de-renda'],
  ['#/relatorios/ano-em-tabela', (p) => p.locator('.vm-year-table').waitFor()],
  ['#/relatorios/retrospectiva', (p) => p.locator('.vm-donut').first().waitFor()],
  ['#/ferramentas'],
  ['#/configuracoes'],
  ['#/configuracoes/categorias'],
  ['#/configuracoes/backup'],
  ['#/configuracoes/dados'],
  ['#/configuracoes/regras'],
  ['#/configuracoes/tags'],
  ['#/configuracoes/seguranca'],
  ['#/configuracoes/historico'],
];

/** Goes to a page of the open application and waits for its content. */
async function visit(page: Page, hash: string, ready?: (page: Page) => Promise<void>): Promise<void> {
  await page.goto(`${valmora.url}${hash}`);
  await page.getByRole('main').getByRole('heading', { level: 1 }).first().waitFor();
  await ready?.(page);
  await page.waitForFunction(() => !document.querySelector('main .vm-loader, main .vm-skeleton'));
}

/**
 * The fields inside `scope` whose shown text (a drop-down's chosen option, a box's text or, when
 * empty, its placeholder) does not fit them: a drop-down is narrower than one of its kind holding
 * that option alone (its arrow included), a box narrower than the text and its padding.
 */
function cutFields(scope: Locator): Promise<string[]> {
  return scope.evaluateAll((fields) => {
    const ctx = document.createElement('canvas').getContext('2d')!;
    const needed = (f: HTMLSelectElement | HTMLInputElement, shown: string): number => {
      const style = getComputedStyle(f);
      if (f instanceof HTMLSelectElement) {
        const probe = document.createElement('select');
        probe.className = f.className;
        probe.style.cssText = `position:absolute;visibility:hidden;width:auto;min-width:0;max-width:none;font:${style.font}`;
        probe.append(new Option(shown));
        document.body.append(probe);
        const width = probe.getBoundingClientRect().width;
        probe.remove();
        return width;
      }
      ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const sides = ['paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth'] as const;
      return ctx.measureText(shown).width + sides.reduce((sum, side) => sum + parseFloat(style[side]), 0);
    };
    return (fields as (HTMLSelectElement | HTMLInputElement)[])
      .filter((f) => f.getClientRects().length > 0)
      .map((f) => {
        const shown = f instanceof HTMLSelectElement ? f.selectedOptions[0]?.textContent ?? '' : f.value || f.placeholder;
        return { shown, cut: needed(f, shown) > f.getBoundingClientRect().width + 0.5 };
      })
      .filter((f) => f.cut)
      .map((f) => f.shown);
  });
}

describe('every page', () => {
  for (const viewport of [COMPUTER, PHONE]) {
    for (const theme of ['light', 'dark'] as const) {
      it(`reaches 4.5:1 for every text and draws none under 11 px (${viewport.width} px, ${theme} theme)`, async () => {
        const page = await open('#/', viewport, theme);
        const found: { hash: string; low: string[]; small: string[] }[] = [];
        for (const [hash, ready] of PAGES) {
          await visit(page, hash, ready);
          const reading = await readPage(page);
          const low = [...new Set(reading.low.map((l) => `${l.text} ${l.ratio}:1 (${l.color} on ${l.background})`))];
          const small = [...new Set(reading.small)];
          if (low.length > 0 || small.length > 0) found.push({ hash, low, small });
        }
        expect(found).toEqual([]);
        await page.context().close();
      }, 300_000);
    }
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
      // The twelfth: two planned entries whose date has passed, and the mark that says so.
      const twelfth = page.locator('.vm-cal-day').filter({ has: page.locator('.vm-cal-number', { hasText: /^12$/ }) });
      expect(await twelfth.locator('.vm-cal-count').textContent()).toBe('2 itens • atraso');
      expect(await cutTexts(page.locator('.vm-cal-net > *, .vm-cal-count, .vm-cal-count > *'), '.vm-cal-day')).toEqual([]);
      await page.context().close();
    }
  });

  it('draws the centre figure of every donut at a readable size inside the ring', async () => {
    /** Each donut's centre figure: its text, its drawn size and whether its corners stay in the hole. */
    const centres = (page: Page) =>
      page.locator('.vm-donut').evaluateAll((donuts) =>
        donuts.map((d) => {
          const value = d.querySelector('.vm-donut-center-value')!;
          const ring = d.getBoundingClientRect();
          const range = document.createRange();
          range.selectNodeContents(value);
          const text = range.getBoundingClientRect();
          // The hole's radius is 0.66 of half the ring's size.
          const [cx, cy, hole] = [ring.left + ring.width / 2, ring.top + ring.height / 2, (ring.width / 2) * 0.66];
          const inside = [text.left, text.right].every((x) => [text.top, text.bottom].every((y) => Math.hypot(x - cx, y - cy) <= hole));
          return { text: value.textContent, size: parseFloat(getComputedStyle(value).fontSize), inside };
        }),
      );
    const pages: [string, string[]][] = [
      ['#/', ['R$ 12.951,91']],
      ['#/relatorios', ['R$ 12.951,91', 'R$ 8.250,50']],
      ['#/relatorios/retrospectiva', ['R$ 26.068,35']],
    ];
    for (const viewport of [COMPUTER, PHONE]) {
      for (const [hash, totals] of pages) {
        const page = await open(hash, viewport);
        await page.locator('.vm-donut-center-value').first().waitFor();
        await expect.poll(() => page.locator('.vm-donut').count()).toBe(totals.length);
        const shown = await centres(page);
        expect({ hash, texts: shown.map((c) => c.text) }).toEqual({ hash, texts: totals });
        for (const c of shown) {
          expect({ hash, text: c.text, inside: c.inside, readable: c.size >= 11 }).toEqual({ hash, text: c.text, inside: true, readable: true });
        }
        if (hash === '#/') {
          // About 14 px on a computer, the hovered category's value as well.
          if (viewport === COMPUTER) expect(shown[0].size).toBeGreaterThanOrEqual(13);
          await page.locator('.vm-dash-category-row').first().hover();
          await page.locator('.vm-donut-center-share').waitFor();
          const hovered = (await centres(page))[0];
          expect(hovered).toEqual({ text: 'R$ 11.551,91', size: hovered.size, inside: true });
          expect(hovered.size).toBeGreaterThanOrEqual(viewport === COMPUTER ? 13 : 11);
        }
        await page.context().close();
      }
    }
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

describe('labels shown whole', () => {
  it('shows the chosen category, the search and the filters of the entries whole', async () => {
    for (const viewport of [COMPUTER, PHONE]) {
      const page = await open('#/lancamentos', viewport);
      await page.getByText('Feira do mês').waitFor();
      if (viewport === PHONE) await page.getByRole('button', { name: /^Filtros/ }).click();
      await page.getByTitle('Categoria', { exact: true }).selectOption({ label: 'Alimentação › Mercado (despesa)' });
      await page.getByText('Feira do mês').waitFor();
      expect({ width: viewport.width, cut: await cutFields(page.locator('.vm-filters input:not([type=checkbox]), .vm-filters select')) }).toEqual({ width: viewport.width, cut: [] });
      await page.getByRole('button', { name: 'Novo lançamento' }).click();
      const category = page.getByLabel('Categoria', { exact: true });
      await category.selectOption({ label: 'Transporte › Manutenção' });
      expect({ width: viewport.width, cut: await cutFields(category) }).toEqual({ width: viewport.width, cut: [] });
      await page.context().close();
    }
  });

  it('labels the axis of the investment chart with distinct values', async () => {
    for (const viewport of [COMPUTER, PHONE]) {
      const page = await open('#/investimentos', viewport);
      const axis = page.locator('.vm-inv-history svg text[text-anchor="end"]');
      await axis.first().waitFor();
      const labels = await axis.allTextContents();
      expect(labels.length).toBeGreaterThan(1);
      expect({ width: viewport.width, labels }).toEqual({ width: viewport.width, labels: [...new Set(labels)] });
      await page.context().close();
    }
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
    // Unfolded, each drop-down is wider than its chosen text and its arrow.
    await page.getByRole('button', { name: /^Filtros/ }).click();
    const narrow = await cutFields(page.locator('.vm-filter-select'));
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

// The header at the widths of small laptop screens: every control visible, on top and clickable,
// with a long name in the person chip and the lock button present.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

const OWNER = 'Maria Eduarda Albuquerque de Vasconcelos Cavalcanti';
const PASSWORD = 'senha-da-maria';

let valmora: Valmora;
let browser: Browser;
let ownerId = '';

beforeAll(async () => {
  valmora = await Valmora.start();
  const family = await valmora.api<{ members: { userId: string }[] }>('setup_family', {
    familyName: 'Família Albuquerque de Vasconcelos Cavalcanti',
    ownerName: OWNER,
    usageMode: 'family',
  });
  ownerId = family.members[0].userId;
  await valmora.api('set_own_password', { newPassword: PASSWORD });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

/** The app at `width` px, the owner signed in (the lock button signs out; each test signs in again). */
async function signedIn(width: number): Promise<Page> {
  const status = await valmora.api<{ current: unknown }>('auth_status');
  if (status.current === null) await valmora.api('login', { userId: ownerId, password: PASSWORD });
  const { page } = await openPage(browser, { viewport: { width, height: 720 } });
  await page.goto(valmora.url);
  await applicationShown(page);
  return page;
}

/** The header's controls, by the names a user (or a screen reader) finds them. */
function controls(page: Page) {
  const header = page.locator('header');
  return {
    menu: header.getByRole('button', { name: /menu/ }),
    search: header.getByRole('combobox', { name: 'Buscar lançamentos e telas' }),
    privacy: header.getByRole('button', { name: 'Esconder os valores (modo privacidade)' }),
    lock: header.getByRole('button', { name: 'Sair (trocar de pessoa)' }),
    person: header.getByRole('link', { name: /Maria Eduarda/ }),
  };
}

/** Whether the element itself (or something inside it) is what a click at its centre reaches. */
async function onTop(locator: ReturnType<Page['locator']>): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  });
}

describe('header', () => {
  for (const width of [768, 800, 900, 1000, 1024, 1280]) {
    it(`keeps every control visible and clickable at ${width} px`, async () => {
      const page = await signedIn(width);
      const found = controls(page);
      const boxes: Record<string, { x: number; y: number; width: number; height: number }> = {};
      for (const [name, locator] of Object.entries(found)) {
        await locator.waitFor();
        const box = await locator.boundingBox();
        expect(box, name).not.toBeNull();
        boxes[name] = box!;
        expect(box!.x, name).toBeGreaterThanOrEqual(0);
        expect(box!.x + box!.width, name).toBeLessThanOrEqual(width);
        expect(box!.width, name).toBeGreaterThan(20);
        expect(await onTop(locator), name).toBe(true);
      }
      // Left to right, none over another.
      const order = ['menu', 'search', 'privacy', 'lock', 'person'];
      for (let i = 1; i < order.length; i++) {
        const before = boxes[order[i - 1]];
        expect(boxes[order[i]].x, `${order[i - 1]} | ${order[i]}`).toBeGreaterThanOrEqual(before.x + before.width);
      }
      expect(boxes.search.width).toBeGreaterThan(150);
      await page.screenshot({ path: `${process.env.VALMORA_SCREENSHOTS ?? '/tmp'}/cabecalho-${width}.png` });

      await found.privacy.click();
      await expect
        .poll(() => page.locator('header').getByRole('button', { name: 'Mostrar os valores' }).getAttribute('aria-pressed'))
        .toBe('true');
      await page.locator('header').getByRole('button', { name: 'Mostrar os valores' }).click();
      await found.lock.click();
      await page.getByRole('heading', { name: /Quem está usando\?|Olá, Maria Eduarda/ }).first().waitFor();
      await page.context().close();
    });
  }

  it('keeps the search centred when there is room', async () => {
    const page = await signedIn(1600);
    const box = (await controls(page).search.boundingBox())!;
    expect(Math.abs(box.x + box.width / 2 - 800)).toBeLessThan(30);
    await page.context().close();
  });
});

// Building a small ledger through the commands, and opening the entries page on a fixed day while
// recording the commands it sends.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { type Valmora, openPage } from './harness';

export interface Sent {
  command: string;
  args: Record<string, unknown>;
}
type Named = { id: string; name: string; kind?: string };

export interface AccountOpening {
  initialBalance?: number;
  initialBalanceDate?: string;
  institution?: string | null;
}

/** A checking account, by default opened with nothing on 1 January 2024. */
export async function createAccount(valmora: Valmora, name: string, opening: AccountOpening = {}): Promise<string> {
  const { initialBalance = 0, initialBalanceDate = '2024-01-01', institution = null } = opening;
  const list = await valmora.api<{ accounts: Named[] }>('create_account', {
    input: {
      name,
      institution,
      type: 'checking',
      ownerUserId: null,
      initialBalance,
      initialBalanceDate,
      benefitKind: null,
      benefitProvider: null,
    },
  });
  return list.accounts.find((a) => a.name === name)!.id;
}

export async function createCategory(valmora: Valmora, name: string, kind: 'expense' | 'income' = 'expense', parentId: string | null = null): Promise<string> {
  const list = await valmora.api<Named[]>('create_category', { input: { name, kind, parentId } });
  return list.find((c) => c.name === name && c.kind === kind)!.id;
}

export interface EntryFields {
  type?: 'expense' | 'income' | 'transfer';
  description: string;
  amount: number;
  date: string;
  accountId: string;
  destinationAccountId?: string | null;
  categoryId?: string | null;
  responsibleUserId?: string | null;
  status?: 'confirmed' | 'pending';
}

export async function createEntry(valmora: Valmora, fields: EntryFields): Promise<string> {
  const view = await valmora.api<{ id: string }>('create_transaction', {
    input: { type: 'expense', status: 'confirmed', categoryId: null, destinationAccountId: null, responsibleUserId: null, notes: null, splits: [], tags: [], ...fields },
  });
  return view.id;
}

/** The entries page with the page's clock fixed at `now`, recording the commands sent. */
export async function openEntries(browser: Browser, valmora: Valmora, now: Date, options: BrowserContextOptions = {}, hash = '#/lancamentos') {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/api')) sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(now);
  await page.goto(`${valmora.url}${hash}`);
  await applicationShown(page);
  return { page, sent };
}

export async function entriesShown(page: Page): Promise<void> {
  await pageTitle(page, 'Lançamentos');
}

export function entryRow(page: Page, description: string): Locator {
  return page.locator('.vm-entry-row').filter({ has: page.getByText(description, { exact: true }) });
}

/** The arguments of every command of that name sent so far. */
export function sentArgs(sent: Sent[], command: string): Record<string, unknown>[] {
  return sent.filter((s) => s.command === command).map((s) => s.args);
}

/** Whether the document scrolls sideways. */
export function scrollsSideways(page: Page): Promise<boolean> {
  return page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
}

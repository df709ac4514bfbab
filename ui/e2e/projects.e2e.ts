// The projects page on a fixed day (15 March 2025): cards against their budget (the warning ring
// from 80 %, the expense tone past the budget), the entries count, the project form and its
// check, one project's detail with its donut and entries, deleting a project without entries,
// and the page on a phone.
import type { Browser, BrowserContextOptions, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageTitle } from './frame';
import { applicationShown } from './gates';
import { Valmora, launchBrowser, openPage } from './harness';

interface Project {
  id: string;
  name: string;
}
interface Sent {
  command: string;
  args: Record<string, unknown>;
}

let valmora: Valmora;
let browser: Browser;

const TODAY = new Date('2025-03-15T12:00:00-03:00');

async function project(name: string, budget: number | null): Promise<string> {
  const list = await valmora.api<Project[]>('create_project', {
    input: { name, budget, startDate: null, endDate: null, notes: null },
  });
  return list.find((p) => p.name === name)!.id;
}

beforeAll(async () => {
  valmora = await Valmora.start(undefined, { clock: '2025-03-15 12:00:00' });
  await valmora.api('setup_family', { familyName: 'Família Lima', ownerName: 'Carla Lima', usageMode: 'family' });
  const accounts = await valmora.api<{ accounts: { id: string }[] }>('create_account', {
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
  const accountId = accounts.accounts[0].id;
  const category: Record<string, string> = {};
  for (const name of ['Hospedagem', 'Material', 'Combustível']) {
    const list = await valmora.api<{ id: string; name: string }[]>('create_category', {
      input: { name, kind: 'expense', parentId: null },
    });
    category[name] = list.find((c) => c.name === name)!.id;
  }
  const entry = async (projectId: string, description: string, amount: number, categoryName: string, status = 'confirmed') => {
    const created = await valmora.api<{ id: string }>('create_transaction', {
      input: { type: 'expense', description, amount, date: '2025-03-05', accountId, categoryId: category[categoryName], status },
    });
    await valmora.api('assign_project', { transactionIds: [created.id], projectId });
  };
  await entry(await project('Reforma', 10000), 'Tinta', 8000, 'Material');
  const trip = await project('Viagem', 10000);
  await entry(trip, 'Hotel', 12000, 'Hospedagem');
  await entry(trip, 'Pousada', 3000, 'Hospedagem');
  const car = await project('Carro', null);
  await entry(car, 'Gasolina', 20000, 'Combustível');
  await entry(car, 'Pneus', 60000, 'Material');
  await entry(car, 'Revisão', 50000, 'Material', 'pending');
  await project('Festa', null);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await valmora?.stop();
});

async function openProjects(options: BrowserContextOptions = {}) {
  const { page } = await openPage(browser, options);
  const sent: Sent[] = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/ipc/api')) return;
    sent.push(request.postDataJSON() as Sent);
  });
  await page.clock.setFixedTime(TODAY);
  await page.goto(`${valmora.url}#/projetos`);
  await applicationShown(page);
  await pageTitle(page, 'Projetos');
  await page.locator('.vm-project-card').first().waitFor();
  return { page, sent };
}

function card(page: Page, name: string): Locator {
  return page.locator('.vm-project-card').filter({ has: page.getByRole('button', { name: `Abrir ${name}` }) });
}

const stroke = (c: Locator) => c.locator('.vm-ring-fill').evaluate((e) => (e as SVGElement).style.stroke);

describe('projects page', () => {
  it('shows each project against its budget', async () => {
    const { page } = await openProjects();
    const renovation = card(page, 'Reforma');
    expect(await renovation.locator('.vm-ring-text').textContent()).toBe('80%');
    expect(await stroke(renovation)).toBe('var(--vm-warning)');
    await renovation.getByText('1 lançamento', { exact: true }).waitFor();
    await renovation.getByText('faltam R$ 20,00', { exact: false }).waitFor();
    expect(await renovation.getByRole('button', { name: 'Excluir' }).count()).toBe(0);

    const trip = card(page, 'Viagem');
    expect(await stroke(trip)).toBe('var(--vm-expense)');
    const over = trip.locator('.vm-expense').filter({ hasText: 'passou' });
    expect(await over.textContent()).toBe('passou R$ 50,00');
    await trip.getByText('2 lançamentos', { exact: true }).waitFor();

    const car = card(page, 'Carro');
    expect(await car.locator('.vm-ring').count()).toBe(0);
    await car.getByText('sem orçamento · previsto R$ 500,00').waitFor();
  });

  it('opens a project with its categories and entries, and reloads the list on the way back', async () => {
    const { page, sent } = await openProjects();
    const lists = () => sent.filter((s) => s.command === 'list_projects').length;
    await card(page, 'Carro').getByRole('button', { name: 'Ver lançamentos' }).click();
    await page.getByRole('heading', { name: 'Lançamentos do projeto' }).waitFor();
    expect(lastArgs(sent, 'get_project')).toBeTruthy();
    const categories = page.getByRole('list', { name: 'Gasto por categoria' }).locator('li');
    expect(await categories.allTextContents()).toEqual(['MaterialR$ 600,00', 'CombustívelR$ 200,00']);
    expect(await categories.locator('.vm-project-dot').evaluateAll((d) => d.map((e) => (e as HTMLElement).style.background))).toEqual([
      'var(--vm-cat-blue)',
      'var(--vm-cat-orange)',
    ]);
    await page.locator('.vm-donut').waitFor();
    await page.getByText('Gasto R$ 800,00', { exact: true }).waitFor();
    const entries = page.getByRole('list', { name: 'Lançamentos de Carro' });
    const revision = entries.locator('li').filter({ hasText: 'Revisão' });
    await revision.getByText('Previsto').waitFor();
    await revision.getByText('−R$ 500,00').waitFor();
    await revision.getByText('Material · Conta Itaú').waitFor();
    expect(await page.getByRole('button', { name: 'Novo projeto' }).count()).toBe(0);
    const before = lists();
    await page.getByRole('button', { name: 'Todos os projetos' }).click();
    await card(page, 'Carro').waitFor();
    await expect.poll(lists).toBe(before + 1);
  });

  it('shows an empty detail', async () => {
    const { page } = await openProjects();
    await page.getByRole('button', { name: 'Abrir Festa' }).click();
    await page.getByText('Nenhuma despesa confirmada ainda.').waitFor();
    await page.getByText('Nenhum lançamento ligado ainda.').waitFor();
  });

  it('checks the budget and sends a blank one as null', async () => {
    const { page, sent } = await openProjects();
    await page.getByRole('button', { name: 'Novo projeto' }).click();
    const name = page.getByLabel('Nome');
    expect(await name.evaluate((e) => e === document.activeElement)).toBe(true);
    await name.fill('Escola');
    await page.getByLabel('Orçamento total (R$)').fill('0');
    await name.press('Enter');
    await page.getByText('Informe o orçamento em reais, ou deixe em branco.').waitFor();
    await page.getByLabel('Orçamento total (R$)').fill('');
    await page.getByLabel('Observações').fill('  material e uniforme ');
    await page.getByRole('button', { name: 'Criar projeto' }).click();
    await card(page, 'Escola').waitFor();
    expect(lastArgs(sent, 'create_project')).toEqual({
      input: { name: 'Escola', budget: null, startDate: null, endDate: null, notes: 'material e uniforme' },
    });
    await card(page, 'Escola').getByRole('button', { name: 'Editar Escola' }).click();
    await page.getByLabel('Orçamento total (R$)').fill('1.200,00');
    await page.getByRole('button', { name: 'Salvar' }).click();
    await card(page, 'Escola').getByText('faltam R$ 1.200,00', { exact: false }).waitFor();
  });

  it('archives, reactivates and deletes a project without entries', async () => {
    const { page } = await openProjects();
    const party = card(page, 'Festa');
    await party.getByRole('button', { name: 'Arquivar' }).click();
    await party.getByText('0 lançamentos · arquivado').waitFor();
    await party.getByRole('button', { name: 'Reativar' }).click();
    await party.getByRole('button', { name: 'Excluir' }).click();
    await party.getByText('Excluir Festa?').waitFor();
    await party.getByRole('button', { name: 'Voltar' }).click();
    await party.getByRole('button', { name: 'Excluir' }).click();
    await party.getByRole('button', { name: 'Excluir' }).click();
    await party.waitFor({ state: 'detached' });
  });

  it('fits a phone screen, list and detail', async () => {
    const { page } = await openProjects({ viewport: { width: 390, height: 844 } });
    const overflow = () =>
      page.evaluate(() => {
        const main = document.querySelector('main')!;
        return { main: main.scrollWidth - main.clientWidth, doc: document.documentElement.scrollWidth - window.innerWidth };
      });
    const boxes = await page.locator('.vm-project-card').evaluateAll((cards) => cards.map((c) => c.getBoundingClientRect().left));
    expect(new Set(boxes).size).toBe(1);
    expect(await overflow()).toEqual({ main: 0, doc: 0 });
    await page.getByRole('button', { name: 'Abrir Carro' }).click();
    await page.getByRole('heading', { name: 'Lançamentos do projeto' }).waitFor();
    expect(await overflow()).toEqual({ main: 0, doc: 0 });
  });
});

function lastArgs(sent: Sent[], command: string): Record<string, unknown> {
  const found = sent.filter((s) => s.command === command);
  expect(found.length, command).toBeGreaterThan(0);
  return found[found.length - 1].args;
}

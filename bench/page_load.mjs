// Page loads on the pages benchmark's database: starts the built program behind its loopback
// host on a copy of the database, opens it in Debian's Chromium (playwright-core, as the browser
// tests do) and prints, per page, the time from an in-app navigation until every command the page
// sent has answered, and the slowest of those commands; for the dashboard, the time from opening
// the address until every command of the start, background work included, has answered, and
// then, with a password given to the family's owner, the time from pressing "Entrar" on the
// sign-in screen (from its `login` request) until every command of the unlocking has answered.
//
//   node bench/page_load.mjs --bin build/pages/src/valmora --db build/bench/bench/pages_bench.db \
//        [--runs 5] [--clock "2024-12-31 10:00:00"] [--detail] [--only /lancamentos]
//
// Run it from the repository's root after `npm ci` in ui/ (playwright-core comes from there). The
// clock of the program (libfaketime) and of the page start at --clock, so that the pages show the
// last year of the data and every planned entry of the database is overdue. Medians of --runs;
// --detail also prints every command of every page with its start and its time.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');

const TIME_ZONE = 'America/Sao_Paulo';
const FAKETIME_LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1';
// The page waits this long without a new command before it counts as loaded; a page that sent
// nothing yet is given EMPTY_MS (its code may still be loading).
const QUIET_MS = 400;
const EMPTY_MS = 3000;

// Every page of the interface but the dashboard (measured on its own) and the light page below;
// the pages of the largest reads last.
const PAGES = [
  '/calendario',
  '/contas',
  '/cartoes',
  '/orcamento',
  '/metas',
  '/projetos',
  '/patrimonio',
  '/dividas',
  '/lancamentos/recorrentes',
  '/lancamentos/assinaturas',
  '/ferramentas',
  '/configuracoes/categorias',
  '/configuracoes/backup',
  '/configuracoes/dados',
  '/configuracoes/regras',
  '/configuracoes/tags',
  '/configuracoes/seguranca',
  '/configuracoes/historico',
  '/lancamentos/divisao',
  '/relatorios/retrospectiva',
  '/relatorios/ano-em-tabela',
  '/relatorios',
  '/relatorios/imposto-de-renda',
  '/investimentos',
  '/lancamentos',
];
// A light page between two measures, so that each measure is a navigation.
const BETWEEN = '/configuracoes';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const bin = resolve(option('bin', join(root, 'build/pages/src/valmora')));
const database = resolve(option('db', join(root, 'build/bench/bench/pages_bench.db')));
const runs = Number(option('runs', '5'));
const clock = option('clock', '2024-12-31 10:00:00');
const detail = process.argv.includes('--detail');
const only = option('only', null);

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const n = v.length;
  return n % 2 === 1 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
};

async function startProgram(home) {
  const child = spawn(bin, ['--serve'], {
    env: {
      ...process.env,
      XDG_DATA_HOME: home,
      TZ: TIME_ZONE,
      LD_PRELOAD: FAKETIME_LIBRARY,
      FAKETIME: `@${clock}`,
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk.toString()));
  const url = await new Promise((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address in time:\n${stderr}`)), 60_000);
    createInterface({ input: child.stdout }).once('line', (line) => {
      clearTimeout(timer);
      resolveUrl(line.trim());
    });
    child.once('exit', (code) => reject(new Error(`ended (${code}):\n${stderr}`)));
  });
  return { child, url };
}

// Calls the request channel as the page does.
async function ipc(url, name, args) {
  const address = new URL(url);
  const response = await fetch(`${address.origin}/ipc/${name}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Valmora-Token': address.searchParams.get('token') },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (response.status !== 200) throw new Error(`${name}: ${response.status} ${text}`);
  return text === '' ? null : JSON.parse(text);
}

// Records every /ipc request of the page with its start, end and command.
function recorder(page) {
  const calls = [];
  const open = new Map();
  page.on('request', (request) => {
    if (!request.url().includes('/ipc/')) return;
    let command = request.url().split('/ipc/')[1];
    try {
      const body = request.postDataJSON();
      if (body && typeof body.command === 'string') command = body.command;
    } catch {
      // not JSON: the channel's own name stands
    }
    const call = { command, start: performance.now(), end: null };
    open.set(request, call);
    calls.push(call);
  });
  const finish = (request) => {
    const call = open.get(request);
    if (!call) return;
    call.end = performance.now();
    open.delete(request);
  };
  page.on('requestfinished', finish);
  page.on('requestfailed', finish);
  return {
    calls,
    // Waits until no command is running and none started for QUIET_MS; answers the calls since `from`.
    async settled(from) {
      for (;;) {
        await new Promise((r) => setTimeout(r, 50));
        const mine = calls.filter((c) => c.start >= from);
        const running = mine.some((c) => c.end === null);
        const last = Math.max(from, ...mine.map((c) => c.end ?? performance.now()));
        const quiet = mine.length === 0 ? EMPTY_MS : QUIET_MS;
        if (!running && performance.now() - last >= quiet) return mine;
      }
    },
  };
}

function summary(calls, from) {
  if (detail) {
    for (const c of calls) console.log(`  ${c.command} +${(c.start - from).toFixed(0)} ms: ${(c.end - c.start).toFixed(0)} ms`);
  }
  if (calls.length === 0) return { total: 0, slowest: '(nenhum comando)', slowestMs: 0 };
  const total = Math.max(...calls.map((c) => c.end)) - from;
  const slowest = calls.reduce((a, b) => (b.end - b.start > a.end - a.start ? b : a));
  return { total, slowest: slowest.command, slowestMs: slowest.end - slowest.start, count: calls.length };
}

async function main() {
  const home = mkdtempSync(join(tmpdir(), 'valmora-pages-'));
  mkdirSync(join(home, 'br.com.valmora'), { recursive: true });
  copyFileSync(database, join(home, 'br.com.valmora', 'valmora.db'));
  const { child, url } = await startProgram(home);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    env: { ...process.env, TZ: TIME_ZONE },
  });
  try {
    const results = new Map();
    const add = (name, s) => {
      if (!results.has(name)) results.set(name, []);
      results.get(name).push(s);
    };
    for (let run = 0; run < runs; ++run) {
      const context = await browser.newContext({ timezoneId: TIME_ZONE, locale: 'pt-BR' });
      const page = await context.newPage();
      await page.clock.install({ time: new Date(`${clock.replace(' ', 'T')}-03:00`) });
      await page.clock.resume();
      const rec = recorder(page);
      // The start: the address opened, the dashboard and the background work of the unlocking.
      let from = performance.now();
      await page.goto(url);
      await page.locator('[data-vm-app]').waitFor({ timeout: 60_000 });
      if (detail) console.log('/');
      add('/ (abertura, com o trabalho de fundo)', summary(await rec.settled(from), from));
      for (const path of PAGES.filter((p) => only === null || p === only)) {
        await page.evaluate((to) => (window.location.hash = `#${to}`), BETWEEN);
        await rec.settled(performance.now());
        from = performance.now();
        await page.evaluate((to) => (window.location.hash = `#${to}`), path);
        if (detail) console.log(path);
        add(path, summary(await rec.settled(from), from));
      }
      await context.close();
    }
    // The unlocking: the owner gets a password, and each run signs in on a fresh page.
    const password = 'senha-do-banco-de-teste';
    const family = await ipc(url, 'api', { command: 'get_family', args: {} });
    const owner = family.members.find((m) => m.role === 'owner') ?? family.members[0];
    await ipc(url, 'api', { command: 'set_own_password', args: { newPassword: password } });
    for (let run = 0; run < runs; ++run) {
      await ipc(url, 'api', { command: 'logout', args: {} });
      const context = await browser.newContext({ timezoneId: TIME_ZONE, locale: 'pt-BR' });
      const page = await context.newPage();
      await page.clock.install({ time: new Date(`${clock.replace(' ', 'T')}-03:00`) });
      await page.clock.resume();
      const rec = recorder(page);
      await page.goto(url);
      const chooser = page.getByRole('list', { name: 'Membros' }).getByRole('button', { name: new RegExp(owner.name) });
      const field = page.getByLabel('Senha');
      await Promise.race([chooser.waitFor({ timeout: 60_000 }), field.waitFor({ timeout: 60_000 })]);
      if (!(await field.isVisible())) await chooser.click();
      await field.fill(password);
      await rec.settled(performance.now());
      const pressed = performance.now();
      await page.getByRole('button', { name: 'Entrar' }).click();
      await page.locator('[data-vm-app]').waitFor({ timeout: 60_000 });
      // Counted from the sign-in's request: the time the browser automation takes to press the
      // button (its checks of the button over a few frames) is not the program's.
      const calls = await rec.settled(pressed);
      const from = calls.find((c) => c.command === 'login')?.start ?? pressed;
      if (detail) console.log('/ depois de entrar');
      add('/ depois de entrar com a senha', summary(calls, from));
      await context.close();
    }
    console.log(`banco: ${database}, relógio ${clock}, mediana de ${runs} aberturas\n`);
    console.log(`${'página'.padEnd(44)} ${'comandos'.padStart(8)} ${'todos ms'.padStart(9)}  mais lento (ms)`);
    for (const [name, list] of results) {
      const total = median(list.map((s) => s.total));
      const slowMs = median(list.map((s) => s.slowestMs));
      const names = [...new Set(list.map((s) => s.slowest))].join(', ');
      console.log(`${name.padEnd(44)} ${String(list[0].count ?? 0).padStart(8)} ${total.toFixed(0).padStart(9)}  ${names} (${slowMs.toFixed(0)})`);
    }
  } finally {
    await browser.close();
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
    rmSync(home, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

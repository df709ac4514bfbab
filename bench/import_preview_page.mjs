// The import card's preview of a big statement in Chromium: starts the built program behind its
// loopback host on a fresh data folder with one checking account, writes a generated CSV statement
// of --lines lines (a header, then Data;Histórico;Documento;Valor;Saldo as the banks export it),
// opens "Importar e exportar" in Debian's Chromium (playwright-core, as the browser tests do),
// chooses the file and asks for the preview, and prints:
//
// - the program's answer: from the press of "Ver prévia" until the answer of `preview_import` has
//   arrived in the page, and its size;
// - the preview shown: from that answer until the summary and the table's rows are in the page
//   (and the frame after them has run);
// - the longest script task of the page from the press until a second after the preview is shown
//   (the browser's long-task entries, every task over 50 ms), the longest pause of a 16 ms timer
//   in the page over the same time, and from the browser's trace of the page's main thread the
//   longest task with its time on the processor, and the most processor time a task took;
// - the rows in the page;
// - the last part of the preview: from the press of "Últimas" until its lines are shown;
// - the menu meanwhile: "Primeiras" pressed and, at once, the menu's "Lançamentos": the time until
//   that page's title is shown;
// - the web process's memory: the peak and current resident memory of Chromium's renderer
//   processes (VmHWM, VmRSS of /proc) and the page's script heap.
//
//   node bench/import_preview_page.mjs --bin build/release/src/valmora [--lines 300000] [--runs 3]
//
// Run it from the repository's root after `npm ci` in ui/ (playwright-core comes from there).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');

const TIME_ZONE = 'America/Sao_Paulo';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const bin = resolve(option('bin', join(root, 'build/release/src/valmora')));
const lines = Number(option('lines', '300000'));
const runs = Number(option('runs', '3'));
// Also prints every long task with its start after the answer.
const detail = process.argv.includes('--detail');
// The page's own waits: a preview that takes longer than this counts as never shown.
const WAIT_MS = Number(option('wait', '600000'));

// A deterministic statement: 2024's days in order, payees of a family's month, amounts in reais.
function statement(count) {
  const payees = [
    'PIX ENVIADO MARIA DA SILVA',
    'COMPRA CARTAO DEB SUPERMERCADO BOM PREÇO',
    'PAGTO BOLETO ENERGIA ELÉTRICA',
    'TED RECEBIDA ACME LTDA',
    'PADARIA PÃO QUENTE',
    'FARMÁCIA SÃO JOÃO',
    'POSTO IPIRANGA',
    'UBER *TRIP',
    'IFOOD *RESTAURANTE',
    'TARIFA PACOTE SERVIÇOS',
  ];
  let seed = 44;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const out = ['Data;Histórico;Documento;Valor;Saldo'];
  let balance = 100000000;
  for (let n = 0; n < count; ++n) {
    const day = new Date(Date.UTC(2024, 0, 1 + Math.floor((n * 365) / count)));
    const date = `${String(day.getUTCDate()).padStart(2, '0')}/${String(day.getUTCMonth() + 1).padStart(2, '0')}/${day.getUTCFullYear()}`;
    const payee = payees[Math.floor(random() * payees.length)];
    const income = payee.startsWith('TED RECEBIDA');
    const cents = Math.floor(random() * 50000) + 100;
    balance += income ? cents : -cents;
    const money = (c) => {
      const sign = c < 0 ? '-' : '';
      const v = Math.abs(c);
      const reais = String(Math.floor(v / 100)).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
      return `${sign}${reais},${String(v % 100).padStart(2, '0')}`;
    };
    out.push(`${date};${payee} ${n % 997};${100000 + n};${money(income ? cents : -cents)};${money(balance)}`);
  }
  return `${out.join('\n')}\n`;
}

async function startProgram(home) {
  const child = spawn(bin, ['--serve'], {
    env: { ...process.env, XDG_DATA_HOME: home, TZ: TIME_ZONE },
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

// The browser's process: the one whose command line carries `marker`.
function browserProcess(marker) {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const args = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0');
      if (args.includes(marker) && !args.some((a) => a.startsWith('--type='))) return Number(name);
    } catch {
      // gone meanwhile
    }
  }
  return 0;
}

// The renderer processes under the browser's process, with their peak and current resident memory.
function rendererMemory(browserPid) {
  const parent = new Map();
  const renderers = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      if (readFileSync(`/proc/${name}/cmdline`, 'utf8').includes('--type=renderer')) renderers.push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) if (p === browserPid) return true;
    return false;
  };
  let peak = 0;
  let current = 0;
  for (const pid of renderers.filter(under)) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const kb = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
      peak = Math.max(peak, kb('VmHWM'));
      current = Math.max(current, kb('VmRSS'));
    } catch {
      // gone meanwhile
    }
  }
  return { peakMb: peak / 1024, currentMb: current / 1024 };
}

// Watches the page from its start: long tasks, the longest pause of a 16 ms timer, and when the
// preview's summary and rows appear.
const WATCH = () => {
  const w = { longTasks: [], gaps: [], shownAt: null, rowsAt: null, frameAfter: null };
  window.__watch = w;
  performance.setResourceTimingBufferSize(100000);
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) w.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // no long-task entries in this browser
  }
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    w.gaps.push({ at: last, gap: now - last });
    if (w.gaps.length > 20000) w.gaps.splice(0, 10000);
    last = now;
  }, 16);
  new MutationObserver(() => {
    if (w.shownAt === null && document.querySelector('.vm-import-summary')) w.shownAt = performance.now();
    if (w.rowsAt === null && document.querySelector('.vm-import-preview tbody tr')) {
      w.rowsAt = performance.now();
      requestAnimationFrame(() => setTimeout(() => (w.frameAfter = performance.now()), 0));
    }
  }).observe(document, { childList: true, subtree: true });
};

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const n = v.length;
  return n % 2 === 1 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
};

async function measure(browser, browserPid, url, path) {
  const context = await browser.newContext({ timezoneId: TIME_ZONE, locale: 'pt-BR' });
  const page = await context.newPage();
  page.setDefaultTimeout(WAIT_MS);
  await page.addInitScript(WATCH);
  await page.route('**/ipc/open_dialog', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(path) }),
  );
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(`${url}#/configuracoes/dados`);
  const card = page.locator('.vm-card').filter({ has: page.getByRole('heading', { name: 'Importar extrato' }) });
  await card.getByRole('button', { name: 'Escolher arquivo…' }).click();
  await card.getByRole('button', { name: 'Ver prévia' }).waitFor();
  await page.waitForFunction(() => !document.querySelector('.vm-import-reading'));
  const answered = page.waitForResponse(
    (r) => r.url().endsWith('/ipc/api') && r.request().postDataJSON()?.command === 'preview_import',
    { timeout: WAIT_MS },
  );
  // The browser's trace of the page's main thread gives each task's time on the processor beside
  // its time on the clock: on a loaded machine a task of a few milliseconds of work can wait long
  // for a processor.
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
  const pressed = await page.evaluate(() => performance.now());
  await card.getByRole('button', { name: 'Ver prévia' }).click();
  const response = await answered;
  const size = (await response.body()).length;
  await page.waitForFunction(() => window.__watch.frameAfter !== null, null, { timeout: WAIT_MS, polling: 100 });
  // The answer: the last call of the page that began after the press and ended before the rows.
  const { answerAt, watch } = await page.evaluate((from) => {
    const w = window.__watch;
    const entries = performance
      .getEntriesByType('resource')
      .filter((e) => e.name.endsWith('/ipc/api') && e.startTime >= from && e.responseEnd <= w.rowsAt)
      .sort((a, b) => b.responseEnd - a.responseEnd);
    return { answerAt: entries[0].responseEnd, watch: w };
  }, pressed);
  await page.waitForTimeout(1000);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const events = Array.isArray(trace) ? trace : trace.traceEvents;
  // The page's main thread: of the renderers' main threads, the one with the most tasks.
  const mains = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e.name !== 'RunTask' || !mains.has(`${e.pid}:${e.tid}`)) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const tasks = [...byThread.values()].reduce((a, b) => (b.length > a.length ? b : a), []);
  const slowest = tasks.reduce((a, b) => (b.dur > (a?.dur ?? -1) ? b : a), null);
  const traced = {
    wallMs: (slowest?.dur ?? 0) / 1000,
    cpuMs: (slowest?.tdur ?? 0) / 1000,
    cpuMaxMs: Math.max(0, ...tasks.map((e) => e.tdur ?? 0)) / 1000,
  };
  const until = watch.frameAfter + 1000;
  const after = await page.evaluate(() => window.__watch);
  const longest = Math.max(0, ...after.longTasks.filter((t) => t.start + t.duration >= pressed && t.start <= until).map((t) => t.duration));
  const gap = Math.max(0, ...after.gaps.filter((g) => g.at >= pressed && g.at <= until).map((g) => g.gap));
  const rows = await page.locator('.vm-import-preview tbody tr').count();
  if (detail) {
    for (const t of after.longTasks.filter((t) => t.start + t.duration >= pressed && t.start <= until)) {
      console.log(`  tarefa de ${t.duration.toFixed(0)} ms, ${(t.start - answerAt).toFixed(0)} ms depois da resposta`);
    }
  }
  const memoryShown = rendererMemory(browserPid);
  const heap = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0;

  // The last part, then the first part asked with the menu pressed at once.
  let lastPartMs = null;
  let menuMs = null;
  const parts = card.getByRole('navigation', { name: 'Partes da prévia' });
  if ((await parts.count()) > 0) {
    let from = performance.now();
    await parts.getByRole('button', { name: 'Últimas' }).click();
    await parts.getByText(new RegExp(` a ${lines.toLocaleString('pt-BR').replace(/\./g, '\\.')} de `)).waitFor();
    lastPartMs = performance.now() - from;
    await parts.getByRole('button', { name: 'Primeiras' }).click();
    from = performance.now();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('link', { name: 'Lançamentos', exact: true }).click();
    await page.getByRole('main').getByRole('heading', { level: 1, name: 'Lançamentos', exact: true }).waitFor();
    menuMs = performance.now() - from;
  } else {
    const from = performance.now();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('link', { name: 'Lançamentos', exact: true }).click();
    await page.getByRole('main').getByRole('heading', { level: 1, name: 'Lançamentos', exact: true }).waitFor();
    menuMs = performance.now() - from;
  }
  const memoryEnd = rendererMemory(browserPid);
  await context.close();
  return {
    answerMs: answerAt - pressed,
    size,
    shownMs: watch.frameAfter - answerAt,
    longest,
    gap,
    traceWallMs: traced.wallMs,
    traceCpuMs: traced.cpuMs,
    traceCpuMaxMs: traced.cpuMaxMs,
    rows,
    lastPartMs,
    menuMs,
    peakMb: Math.max(memoryShown.peakMb, memoryEnd.peakMb),
    rssMb: memoryShown.currentMb,
    heapMb: heap / 1048576,
  };
}

async function main() {
  const home = mkdtempSync(join(tmpdir(), 'valmora-preview-'));
  const path = join(home, 'extrato.csv');
  writeFileSync(path, statement(lines));
  mkdirSync(join(home, 'br.com.valmora'), { recursive: true });
  const { child, url } = await startProgram(home);
  try {
    await ipc(url, 'api', { command: 'setup_family', args: { familyName: 'Família Souza', ownerName: 'Ana Souza', usageMode: 'personal' } });
    await ipc(url, 'api', {
      command: 'create_account',
      args: {
        input: {
          name: 'Conta corrente',
          institution: null,
          type: 'checking',
          ownerUserId: null,
          initialBalance: 0,
          initialBalanceDate: '2023-01-01',
          benefitKind: null,
          benefitProvider: null,
        },
      },
    });
    for (const [name, kind] of [
      ['Outros', 'expense'],
      ['Salário', 'income'],
    ]) {
      await ipc(url, 'api', { command: 'create_category', args: { input: { name, kind, parentId: null } } });
    }
    const results = [];
    for (let run = 0; run < runs; ++run) {
      const marker = `--valmora-bench=${process.pid}-${run}`;
      const browser = await chromium.launch({
        executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', marker],
        env: { ...process.env, TZ: TIME_ZONE },
      });
      try {
        const r = await measure(browser, browserProcess(marker), url, path);
        results.push(r);
        console.log(
          `execução ${run + 1}: resposta ${r.answerMs.toFixed(0)} ms (${(r.size / 1048576).toFixed(2)} MB), prévia mostrada ${r.shownMs.toFixed(0)} ms depois, ` +
            `tarefa mais longa ${r.longest.toFixed(0)} ms (no traço: ${r.traceWallMs.toFixed(0)} ms, ${r.traceCpuMs.toFixed(0)} ms de processador; ` +
            `a de mais processador ${r.traceCpuMaxMs.toFixed(0)} ms), maior pausa ${r.gap.toFixed(0)} ms, ${r.rows} linhas na página, ` +
            `últimas ${r.lastPartMs === null ? '—' : r.lastPartMs.toFixed(0)} ms, menu ${r.menuMs.toFixed(0)} ms, ` +
            `processo da página ${r.peakMb.toFixed(0)} MB no pico (${r.rssMb.toFixed(0)} MB com a prévia), heap ${r.heapMb.toFixed(1)} MB`,
        );
      } finally {
        await browser.close();
      }
    }
    const m = (key) => median(results.map((r) => r[key] ?? 0));
    console.log(`\n${lines} linhas, mediana de ${runs}:`);
    console.log(`  resposta do programa          ${m('answerMs').toFixed(0)} ms (${(m('size') / 1048576).toFixed(2)} MB)`);
    console.log(`  prévia mostrada depois dela   ${m('shownMs').toFixed(0)} ms`);
    console.log(`  tarefa mais longa da página   ${m('longest').toFixed(0)} ms (maior pausa do relógio de 16 ms: ${m('gap').toFixed(0)} ms)`);
    console.log(`  no traço do navegador         a mais longa ${m('traceWallMs').toFixed(0)} ms, ${m('traceCpuMs').toFixed(0)} ms dela no processador; a de mais processador ${m('traceCpuMaxMs').toFixed(0)} ms`);
    console.log(`  carga da máquina              ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
    console.log(`  linhas na página              ${m('rows')}`);
    console.log(`  última parte                  ${m('lastPartMs').toFixed(0)} ms`);
    console.log(`  menu, enquanto a parte vem    ${m('menuMs').toFixed(0)} ms`);
    console.log(`  processo da página            pico ${m('peakMb').toFixed(0)} MB, com a prévia ${m('rssMb').toFixed(0)} MB, heap ${m('heapMb').toFixed(1)} MB`);
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
    rmSync(home, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

// Starts the built program behind its loopback host with a data folder of its own, talks to it
// through /ipc as the interface does, and opens pages of it in Debian's Chromium.
import { type ChildProcess, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { type Browser, type BrowserContextOptions, type Page, chromium } from 'playwright-core';

export const TIME_ZONE = 'America/Sao_Paulo';
const START_TIMEOUT_MS = 30_000;
const STOP_TIMEOUT_MS = 20_000;
const FAKETIME_LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1';

function programPath(): string {
  const bin = process.env.VALMORA_BIN;
  if (!bin) throw new Error('VALMORA_BIN must name the built valmora executable');
  return bin;
}

export class IpcRefusal extends Error {
  constructor(
    readonly status: number,
    readonly value: unknown,
  ) {
    super(`refused (${status}): ${JSON.stringify(value)}`);
  }
}

export class Valmora {
  url = '';
  private lines: string[] = [];
  private waiters: ((line: string) => void)[] = [];
  private exited = false;
  stderr = '';

  private constructor(
    readonly dataHome: string,
    readonly child: ChildProcess,
  ) {
    createInterface({ input: child.stdout! }).on('line', (line) => {
      const waiter = this.waiters.shift();
      if (waiter) waiter(line);
      else this.lines.push(line);
    });
    child.stderr!.on('data', (chunk: Buffer) => {
      this.stderr += chunk.toString();
    });
    child.on('exit', () => {
      this.exited = true;
    });
  }

  /**
   * Starts `valmora --serve` with XDG_DATA_HOME in `dataHome` (a new folder when not given). With
   * `clock` ("YYYY-MM-DD hh:mm:ss", local time), the program's clock starts at that moment through
   * Debian's libfaketime.
   */
  static async start(dataHome?: string, { clock }: { clock?: string } = {}): Promise<Valmora> {
    const home = dataHome ?? mkdtempSync(join(tmpdir(), 'valmora-e2e-'));
    const faked = clock ? { LD_PRELOAD: FAKETIME_LIBRARY, FAKETIME: `@${clock}`, FAKETIME_DONT_FAKE_MONOTONIC: '1' } : {};
    const child = spawn(programPath(), ['--serve'], {
      env: { ...process.env, XDG_DATA_HOME: home, TZ: TIME_ZONE, ...faked },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const valmora = new Valmora(home, child);
    await valmora.nextAddress();
    return valmora;
  }

  get origin(): string {
    return new URL(this.url).origin;
  }

  get token(): string {
    return new URL(this.url).searchParams.get('token') ?? '';
  }

  /** Waits for the address that the program prints when it starts (again, after a restart). */
  async nextAddress(): Promise<string> {
    const line = await new Promise<string>((resolve, reject) => {
      const queued = this.lines.shift();
      if (queued !== undefined) return resolve(queued);
      const timer = setTimeout(
        () => reject(new Error(`valmora printed no address in time; stderr:\n${this.stderr}`)),
        START_TIMEOUT_MS,
      );
      this.waiters.push((l) => {
        clearTimeout(timer);
        resolve(l);
      });
      this.child.once('exit', (code) => {
        clearTimeout(timer);
        reject(new Error(`valmora ended (${code}) before printing its address; stderr:\n${this.stderr}`));
      });
    });
    if (!/^http:\/\/127\.0\.0\.1:\d+\/\?token=\w+$/.test(line)) throw new Error(`unexpected first line: ${line}`);
    this.url = line;
    return line;
  }

  /** Calls the request channel as the page does; a refusal throws IpcRefusal with its value. */
  async ipc<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
    const response = await fetch(`${this.origin}/ipc/${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Valmora-Token': this.token },
      body: args === undefined ? '' : JSON.stringify(args),
    });
    const text = await response.text();
    const value = text === '' ? null : JSON.parse(text);
    if (response.status !== 200) throw new IpcRefusal(response.status, value);
    return value as T;
  }

  /** A domain command through the `api` envelope. */
  api<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.ipc<T>('api', { command, args });
  }

  /** The refusal of a domain command that is expected to fail. */
  async refusal(command: string, args: Record<string, unknown> = {}): Promise<{ code: string; message: string }> {
    try {
      await this.api(command, args);
    } catch (err) {
      if (err instanceof IpcRefusal) return err.value as { code: string; message: string };
      throw err;
    }
    throw new Error(`${command} was expected to be refused`);
  }

  /** Ends the program with SIGTERM (its exit step runs) and waits for it. */
  async stop({ keepData = false } = {}): Promise<void> {
    if (!this.exited) {
      const ended = new Promise<void>((resolve) => this.child.once('exit', () => resolve()));
      this.child.kill('SIGTERM');
      const timer = setTimeout(() => this.child.kill('SIGKILL'), STOP_TIMEOUT_MS);
      await ended;
      clearTimeout(timer);
    }
    if (!keepData) rmSync(this.dataHome, { recursive: true, force: true });
  }
}

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    env: { ...process.env, TZ: TIME_ZONE },
  });
}

export interface OpenedPage {
  page: Page;
  /** Every address the page asked for. */
  requests: string[];
}

/** A page of its own context, in São Paulo's time zone, recording what it requests. */
export async function openPage(browser: Browser, options: BrowserContextOptions = {}): Promise<OpenedPage> {
  const context = await browser.newContext({ timezoneId: TIME_ZONE, locale: 'pt-BR', ...options });
  const page = await context.newPage();
  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  return { page, requests };
}

/** The addresses that left the program's own origin. */
export function foreignRequests(requests: string[], origin: string): string[] {
  return requests.filter((url) => new URL(url).origin !== origin);
}

// The one way the interface reaches the native side.
//
// Channel contract, for both hosts of the page:
//
// 1. Window (WebKitGTK). The shell registers a script message handler with reply named
//    "valmora". The page posts {command, args} (args left out when the command takes none):
//        window.webkit.messageHandlers.valmora.postMessage({command, args})
//    which returns a Promise of the reply. The reply is an object, or the same object as
//    JSON text:
//        {ok: true, value: <the answer's JSON value>}
//        {ok: false, error: <the error value: {code, message}, or a plain JSON string>}
//    A rejected Promise (the shell's own failure) is read as a refusal with its text.
//    `restart_app` and `force_open_database` are never answered: the process restarts.
//
// 2. Loopback host (`valmora --serve`). The page is served from http://127.0.0.1:PORT/ and
//    opened at /?token=TOKEN. The token is kept in sessionStorage (never localStorage) and
//    taken out of the address bar. Each call is
//        POST /ipc/<command>   header X-Valmora-Token: TOKEN   body: JSON args (empty: none)
//    200: the answer's JSON. 400: the error value as JSON ({code, message} or a JSON string).
//    Any other status is a refusal carrying the body as text.
//
// `command` is one of the eleven system commands, sent under its own name, or "api" with
// {command, args} for every domain command. The window also answers its file-dialog service
// under the names "open_dialog" and "save_dialog" (see files.ts); the loopback host has no dialogs. Arguments are never logged: some carry passwords.

import { trackWaiting } from './waiting';

export class IpcError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = 'IpcError';
    this.code = code;
  }
}

/** The commands that the shell answers itself, sent under their own names. */
export const SYSTEM_COMMANDS: ReadonlySet<string> = new Set([
  'get_system_status',
  'change_data_location',
  'reset_data_location',
  'force_open_database',
  'restart_app',
  'list_backups',
  'create_backup_now',
  'restore_backup',
  'restore_encrypted_backup',
  'refresh_online',
  'refresh_quotes',
]);

/** Commands after which the native process restarts instead of answering. */
const RESTARTING = new Set(['restart_app', 'force_open_database']);

export type Args = Record<string, unknown>;

/** Sends one top-level call and answers its value; refusals are thrown as IpcError. */
export type Channel = (name: string, args: unknown) => Promise<unknown>;

/** The error for a refusal: {code, message} keeps both, anything else becomes UNKNOWN. */
export function refusalError(value: unknown): IpcError {
  if (value !== null && typeof value === 'object') {
    const { code, message } = value as { code?: unknown; message?: unknown };
    if (typeof code === 'string' && typeof message === 'string') return new IpcError(code, message);
  }
  return new IpcError('UNKNOWN', valueText(value));
}

function valueText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/** Never settles: the answer of a call whose process restarts. */
function forever(): Promise<never> {
  return new Promise<never>(() => {});
}

export interface MessageHandler {
  postMessage(message: unknown): Promise<unknown> | unknown;
}

export function messageHandlerChannel(handler: MessageHandler): Channel {
  return async (name, args) => {
    const message = args === undefined ? { command: name } : { command: name, args };
    let reply: unknown;
    try {
      reply = await handler.postMessage(message);
    } catch (err) {
      throw new IpcError('UNKNOWN', valueText(err));
    }
    if (typeof reply === 'string') reply = parseJson(reply);
    if (reply !== null && typeof reply === 'object' && 'ok' in reply) {
      const r = reply as { ok: unknown; value?: unknown; error?: unknown };
      if (r.ok === true) return r.value === undefined ? null : r.value;
      throw refusalError(r.error);
    }
    throw new IpcError('UNKNOWN', 'resposta inesperada do Valmora');
  };
}

export type FetchFn = (url: string, init: RequestInit) => Promise<Response>;

export function httpChannel(fetchFn: FetchFn, token: () => string | null): Channel {
  return async (name, args) => {
    let response: Response;
    try {
      response = await fetchFn(`/ipc/${encodeURIComponent(name)}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Valmora-Token': token() ?? '' },
        body: args === undefined ? '' : JSON.stringify(args),
        cache: 'no-store',
      });
    } catch (err) {
      // The connection drops when the program restarts: like the window, never answer.
      if (RESTARTING.has(name)) return forever();
      throw new IpcError('UNKNOWN', `não foi possível falar com o Valmora (${valueText(err)})`);
    }
    let text: string;
    try {
      text = await response.text();
    } catch (err) {
      if (RESTARTING.has(name)) return forever();
      throw new IpcError('UNKNOWN', `não foi possível falar com o Valmora (${valueText(err)})`);
    }
    if (response.status === 200) return text === '' ? null : parseJson(text);
    if (response.status === 400) throw refusalError(parseJson(text));
    throw new IpcError('UNKNOWN', text || `HTTP ${response.status}`);
  };
}

const TOKEN_KEY = 'valmora:token';

/** Moves the start address's token into sessionStorage and out of the visible address. */
function takeToken(): string | null {
  let stored: string | null = null;
  try {
    const url = new URL(window.location.href);
    const fromUrl = url.searchParams.get('token');
    if (fromUrl) {
      sessionStorage.setItem(TOKEN_KEY, fromUrl);
      url.searchParams.delete('token');
      window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
      return fromUrl;
    }
    stored = sessionStorage.getItem(TOKEN_KEY);
  } catch {
    // a storage that cannot be read leaves the page without a token: every call is refused
  }
  return stored;
}

interface WebKitWindow {
  webkit?: { messageHandlers?: { valmora?: MessageHandler } };
}

let channel: Channel | undefined;

function currentChannel(): Channel {
  if (channel) return channel;
  const handler = (window as unknown as WebKitWindow).webkit?.messageHandlers?.valmora;
  if (handler) {
    channel = messageHandlerChannel(handler);
  } else {
    const token = takeToken();
    channel = httpChannel((url, init) => fetch(url, init), () => token);
  }
  return channel;
}

/** Reads the token at start, before the page's address changes. */
export function initTransport(): void {
  currentChannel();
}

/** Sends a command: the system commands by their own names, every other inside `api`. */
export function callWith<T = unknown>(send: Channel, command: string, args?: Args): Promise<T> {
  if (SYSTEM_COMMANDS.has(command)) return send(command, args) as Promise<T>;
  return send('api', { command, args: args ?? {} }) as Promise<T>;
}

export function call<T = unknown>(command: string, args?: Args): Promise<T> {
  return trackWaiting(command, callWith<T>(currentChannel(), command, args));
}

/** What a file choice answers where no window offers it (a browser on the loopback host). */
export const WINDOW_ONLY = 'Disponível no aplicativo instalado';

/**
 * A call to one of the window's own services (the file dialogs), under its own name. The loopback
 * host does not know them: its refusal becomes WINDOW_ONLY.
 */
export async function shellCallWith<T = unknown>(send: Channel, name: string, args: Args): Promise<T> {
  try {
    return (await send(name, args)) as T;
  } catch (err) {
    // The shell refuses a name it does not serve with plain text; the domain side with a code.
    if (err instanceof IpcError && (err.code === 'UNKNOWN_COMMAND' || err.message.startsWith('comando desconhecido:')))
      throw new IpcError('UNAVAILABLE', WINDOW_ONLY);
    throw err;
  }
}

export function shellCall<T = unknown>(name: string, args: Args): Promise<T> {
  return shellCallWith<T>(currentChannel(), name, args);
}

import { describe, expect, it, vi } from 'vitest';
import { IpcError, SYSTEM_COMMANDS, callWith, httpChannel, messageHandlerChannel, refusalError, shellCallWith } from './transport';

function response(status: number, body: string): Response {
  return new Response(body, { status });
}

describe('call', () => {
  it('sends the eleven system commands by name and every other command inside api', async () => {
    const send = vi.fn(async () => 'ok');
    expect(SYSTEM_COMMANDS.size).toBe(11);
    await callWith(send, 'get_system_status');
    await callWith(send, 'restore_backup', { path: '/tmp/b.db' });
    await callWith(send, 'get_family');
    await callWith(send, 'login', { userId: 'u1', password: 'x' });
    expect(send.mock.calls).toEqual([
      ['get_system_status', undefined],
      ['restore_backup', { path: '/tmp/b.db' }],
      ['api', { command: 'get_family', args: {} }],
      ['api', { command: 'login', args: { userId: 'u1', password: 'x' } }],
    ]);
  });

  it('turns refusals into IpcError', () => {
    const known = refusalError({ code: 'UNKNOWN_COMMAND', message: 'comando desconhecido: nada' });
    expect(known).toBeInstanceOf(IpcError);
    expect(known.name).toBe('IpcError');
    expect([known.code, known.message]).toEqual(['UNKNOWN_COMMAND', 'comando desconhecido: nada']);
    const plain = refusalError('argumento ausente: path');
    expect([plain.code, plain.message]).toEqual(['UNKNOWN', 'argumento ausente: path']);
    expect(refusalError({ code: 'X' }).code).toBe('UNKNOWN');
    expect(refusalError({ code: 'X' }).message).toBe('{"code":"X"}');
  });
});

describe('loopback host channel', () => {
  it('answers a file dialog that the host does not know with the installed app, and passes other refusals', async () => {
    const unknown = httpChannel(async () => response(400, '{"code":"UNKNOWN_COMMAND","message":"comando desconhecido: open_dialog"}'), () => 't');
    await expect(shellCallWith(unknown, 'open_dialog', {})).rejects.toMatchObject({
      code: 'UNAVAILABLE',
      message: 'Disponível no aplicativo instalado',
    });
    const plain = httpChannel(async () => response(400, '"comando desconhecido: save_dialog"'), () => 't');
    await expect(shellCallWith(plain, 'save_dialog', {})).rejects.toMatchObject({ message: 'Disponível no aplicativo instalado' });
    const other = httpChannel(async () => response(400, '{"code":"INTERNAL","message":"falhou"}'), () => 't');
    await expect(shellCallWith(other, 'save_dialog', {})).rejects.toMatchObject({ code: 'INTERNAL', message: 'falhou' });
    expect(await shellCallWith(httpChannel(async () => response(200, '"/tmp/a.csv"'), () => 't'), 'save_dialog', {})).toBe('/tmp/a.csv');
  });

  it('posts the arguments with the token and reads the answer', async () => {
    const fetchFn = vi.fn(async () => response(200, '{"id":"f1","name":"Casa"}'));
    const send = httpChannel(fetchFn, () => 'tok');
    expect(await callWith(send, 'get_family')).toEqual({ id: 'f1', name: 'Casa' });
    const [url, init] = fetchFn.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/ipc/api');
    expect(init.method).toBe('POST');
    expect((init.headers as Record<string, string>)['X-Valmora-Token']).toBe('tok');
    expect(JSON.parse(init.body as string)).toEqual({ command: 'get_family', args: {} });
  });

  it('sends an empty body for a system command without arguments', async () => {
    const fetchFn = vi.fn(async () => response(200, 'null'));
    await callWith(httpChannel(fetchFn, () => 'tok'), 'list_backups');
    const [url, init] = fetchFn.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/ipc/list_backups');
    expect(init.body).toBe('');
  });

  it.each([
    [400, '{"code":"UNKNOWN_COMMAND","message":"comando desconhecido: nada"}', 'UNKNOWN_COMMAND', 'comando desconhecido: nada'],
    [400, '"argumentos inválidos para restore_backup: path"', 'UNKNOWN', 'argumentos inválidos para restore_backup: path'],
    [403, 'forbidden', 'UNKNOWN', 'forbidden'],
    [500, '', 'UNKNOWN', 'HTTP 500'],
  ])('status %d %s fails with %s', async (status, body, code, message) => {
    const send = httpChannel(async () => response(status, body), () => 'tok');
    await expect(callWith(send, 'nada')).rejects.toMatchObject({ name: 'IpcError', code, message });
  });

  it('never answers a restart whose connection drops', async () => {
    const send = httpChannel(() => Promise.reject(new TypeError('Failed to fetch')), () => 'tok');
    await expect(callWith(send, 'get_system_status')).rejects.toMatchObject({ code: 'UNKNOWN' });
    const outcome = await Promise.race([
      callWith(send, 'force_open_database').then(() => 'answered', () => 'failed'),
      new Promise((resolve) => setTimeout(() => resolve('pending'), 20)),
    ]);
    expect(outcome).toBe('pending');
  });
});

describe('window message handler channel', () => {
  it('posts {command, args} and reads the reply object or its JSON text', async () => {
    const postMessage = vi.fn(async (message: unknown) =>
      (message as { command: string }).command === 'api' ? { ok: true, value: [1, 2] } : '{"ok":true,"value":{"appVersion":"1.11.1"}}',
    );
    const send = messageHandlerChannel({ postMessage });
    expect(await callWith(send, 'list_accounts')).toEqual([1, 2]);
    expect(await callWith(send, 'get_system_status')).toEqual({ appVersion: '1.11.1' });
    expect(postMessage.mock.calls).toEqual([
      [{ command: 'api', args: { command: 'list_accounts', args: {} } }],
      [{ command: 'get_system_status' }],
    ]);
  });

  it('reads refusals and shell failures', async () => {
    const refused = messageHandlerChannel({ postMessage: async () => ({ ok: false, error: { code: 'INVALID_INPUT', message: 'senha errada' } }) });
    await expect(callWith(refused, 'login', {})).rejects.toMatchObject({ code: 'INVALID_INPUT', message: 'senha errada' });
    const plain = messageHandlerChannel({ postMessage: async () => ({ ok: false, error: 'comando desconhecido' }) });
    await expect(callWith(plain, 'x')).rejects.toMatchObject({ code: 'UNKNOWN', message: 'comando desconhecido' });
    const broken = messageHandlerChannel({ postMessage: () => Promise.reject(new Error('handler gone')) });
    await expect(callWith(broken, 'x')).rejects.toMatchObject({ code: 'UNKNOWN', message: 'handler gone' });
    const ok = messageHandlerChannel({ postMessage: async () => ({ ok: true }) });
    expect(await callWith(ok, 'logout')).toBeNull();
  });
});

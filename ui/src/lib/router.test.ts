import { describe, expect, it } from 'vitest';
import { isCurrentEntry, normalizePath, parseHash } from './router';

describe('addresses in the fragment', () => {
  it.each([
    ['', '/', ''],
    ['#', '/', ''],
    ['#/', '/', ''],
    ['#/lancamentos', '/lancamentos', ''],
    ['#/lancamentos/', '/lancamentos', ''],
    ['#/lancamentos?novo=1', '/lancamentos', 'novo=1'],
    ['#/relatorios?categoria=__sem-categoria__', '/relatorios', 'categoria=__sem-categoria__'],
    ['#//contas//', '/contas', ''],
    ['#contas', '/contas', ''],
    ['#/a%C3%A7%C3%A3o', '/ação', ''],
    ['#/%E0%A4%A', '/%E0%A4%A', ''],
  ])('%j is %j with query %j', (hash, path, query) => {
    const place = parseHash(hash);
    expect(place.path).toBe(path);
    expect(place.query.toString()).toBe(query);
  });

  it('reads query values', () => {
    expect(parseHash('#/lancamentos?tag=abc&novo=1').query.get('tag')).toBe('abc');
    expect(normalizePath('/')).toBe('/');
  });
});

describe('current menu entry', () => {
  it.each([
    ['/', '/', true],
    ['/', '/contas', false],
    ['/lancamentos', '/lancamentos', true],
    ['/lancamentos', '/lancamentos/recorrentes', true],
    ['/lancamentos', '/lancamentosx', false],
    ['/configuracoes', '/configuracoes/seguranca', true],
    ['/contas', '/', false],
  ])('%j on %j: %j', (entry, current, expected) => {
    expect(isCurrentEntry(entry, current)).toBe(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { MENU_GROUPS } from './menuEntries';
import { ROUTES, matchRoute } from './routes';
import { SEARCH_SCREENS } from '../lib/search';

describe('routes', () => {
  it('has the 27 addresses, each once', () => {
    expect(ROUTES).toHaveLength(27);
    expect(new Set(ROUTES.map((r) => r.path)).size).toBe(27);
  });

  it.each([
    ['/', 'Dashboard'],
    ['/lancamentos/', 'Lançamentos'],
    ['/configuracoes/historico', 'Histórico de alterações'],
    ['/nada', undefined],
    ['/lancamentos/nada', undefined],
  ])('%j → %j', (path, title) => {
    expect(matchRoute(path)?.title).toBe(title);
  });

  it('loads the reports, the annual table, the year review and the tools on their first visit', () => {
    expect(ROUTES.filter((r) => r.load).map((r) => r.path)).toEqual([
      '/relatorios',
      '/relatorios/ano-em-tabela',
      '/relatorios/retrospectiva',
      '/ferramentas',
    ]);
  });

  it('leads every menu entry and every screen of the search to a route', () => {
    const entries = MENU_GROUPS.flat();
    expect(MENU_GROUPS.map((g) => g.length)).toEqual([3, 2, 3, 3, 3]);
    for (const { path } of [...entries, ...SEARCH_SCREENS]) expect(matchRoute(path), path).toBeDefined();
  });
});

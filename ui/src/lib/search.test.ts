import { describe, expect, it } from 'vitest';
import {
  SEARCH_SCREENS,
  entryDisplayAmount,
  entrySearchFilter,
  matchScreens,
  normalizeSearch,
} from './search';

const labels = (text: string) => matchScreens(text).map((s) => s.label);

describe('screens of the global search', () => {
  it.each([
    ['c', []],
    [' c ', []],
    ['ca', ['Contas', 'Cartões', 'Relatórios', 'Categorias']],
    ['previsão', ['Lançamentos recorrentes']],
    ['PREVISAO', ['Lançamentos recorrentes']],
    ['  lanç ', ['Lançamentos', 'Lançamentos recorrentes']],
    // a word inside a label or keyword: "(DRE)", "mes a mes", "50 30 20"
    ['dre', ['Ano em tabela (DRE)']],
    ['mes', ['Retrospectiva do ano']],
    ['30', ['Ferramentas']],
    ['pra onde', ['Ferramentas']],
    ['restauração', ['Backup e restauração']],
    ['zzz', []],
  ])('%j finds %j', (text, expected) => {
    expect(labels(text)).toEqual(expected);
  });

  it('keeps table order and stops at four', () => {
    // "viagem" is a keyword of both tags and projects; "re" matches many screens
    expect(labels('viagem')).toEqual(['Tags', 'Projetos']);
    const many = labels('re');
    expect(many).toHaveLength(4);
    const order = SEARCH_SCREENS.map((s) => s.label);
    expect([...many].sort((a, b) => order.indexOf(a) - order.indexOf(b))).toEqual(many);
  });

  it('normalises accents, case and blanks', () => {
    expect(normalizeSearch('  Ação Ç É  ')).toBe('acao c e');
  });
});

describe('entries of the global search', () => {
  it('asks five years back and one ahead for the trimmed text', () => {
    expect(entrySearchFilter('  mercado ', '2025-03-10')).toEqual({
      from: '2020-03-11',
      to: '2026-03-10',
      search: 'mercado',
    });
  });

  it.each([
    ['income', 500, 500],
    ['redemption', 500, 500],
    ['expense', 500, -500],
    ['transfer', 500, -500],
    ['card_payment', 500, -500],
    ['investment', 500, -500],
  ] as const)('%s of %d shows %d', (type, amount, shown) => {
    expect(entryDisplayAmount({ type, amount })).toBe(shown);
  });
});

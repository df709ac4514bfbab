import { describe, expect, it } from 'vitest';
import {
  type BlockSize,
  addBlock,
  defaultLayout,
  hiddenBlocks,
  moveBlock,
  placeRows,
  readLayout,
  storedForm,
} from './dashboardLayout';

describe('placeRows', () => {
  it.each<[BlockSize[], number[]]>([
    [['s', 's', 'm', 'l'], [2, 4, 6, 6]],
    [['s', 's', 'm'], [2, 4, 6]],
    [['s', 's', 's'], [2, 2, 2]],
    [['m', 'm', 's'], [3, 3, 6]],
    [['m', 's', 's', 'l'], [3, 3, 6, 6]],
    [['s', 'm'], [2, 4]],
    [['l', 's'], [6, 6]],
    [['m'], [6]],
    [[], []],
  ])('%j → %j', (sizes, spans) => {
    expect(placeRows(sizes)).toEqual(spans);
  });

  it('places the default layout in full rows', () => {
    expect(placeRows(defaultLayout().map((i) => i.size))).toEqual([6, 6, 3, 3, 2, 2, 2, 6]);
  });
});

describe('readLayout', () => {
  it.each<[string, unknown, string[] | null]>([
    ['keeps the valid blocks, defaults a bad size', ['nada:m', 'metas:x', 'resumo:l', 'metas:s'], ['metas:s', 'resumo:l']],
    ['a block without size takes its default', ['previsao', 'vencimentos:'], ['previsao:l', 'vencimentos:m']],
    ['keeps order and sizes', ['projetos:s', 'alertas:m'], ['projetos:s', 'alertas:m']],
    ['skips what is not text', [7, null, 'categorias:l'], ['categorias:l']],
    ['nothing stored gives the default', null, null],
    ['an empty list gives the default', [], null],
    ['a list without a known block gives the default', ['saldo:m'], null],
    ['a value that is not a list gives the default', 'resumo:l', null],
  ])('%s', (_, stored, expected) => {
    expect(storedForm(readLayout(stored))).toEqual(expected ?? storedForm(defaultLayout()));
  });
});

describe('the stored form', () => {
  it('writes bloco:tamanho texts, and nothing for an empty layout', () => {
    expect(storedForm(defaultLayout())).toEqual([
      'alertas:l',
      'resumo:l',
      'vencimentos:m',
      'orcamento:m',
      'categorias:s',
      'metas:s',
      'patrimonio:s',
      'previsao:l',
    ]);
    expect(storedForm([])).toBeNull();
  });
});

describe('editing', () => {
  it('lists hidden blocks in the full list order and adds one at the end at its default size', () => {
    const layout = defaultLayout().filter((i) => i.block !== 'metas');
    expect(hiddenBlocks(layout)).toEqual(['metas', 'assinaturas', 'projetos']);
    expect(storedForm(addBlock(layout, 'projetos'))?.slice(-2)).toEqual(['previsao:l', 'projetos:m']);
  });

  it.each([
    [0, 2, ['b', 'c', 'a', 'd']],
    [3, 0, ['d', 'a', 'b', 'c']],
    [1, 9, ['a', 'c', 'd', 'b']],
    [2, -1, ['c', 'a', 'b', 'd']],
  ])('moves %i to %i', (from, to, order) => {
    const layout = ['a', 'b', 'c', 'd'].map((b) => ({ block: b as never, size: 's' as const }));
    expect(moveBlock(layout, from, to).map((i) => i.block)).toEqual(order);
  });
});

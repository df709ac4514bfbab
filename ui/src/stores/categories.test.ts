import { describe, expect, it } from 'vitest';
import type { Category } from '../api/categories';
import { activeTree, archivedByPath, categoryPath, choicesByKind } from './categories';

function cat(id: string, name: string, parentId: string | null = null, active = true, kind: Category['kind'] = 'expense'): Category {
  return { id, name, kind, parentId, color: null, active, budgetRollover: false, taxDeductible: null };
}

describe('category tree', () => {
  const list = [
    cat('m1', 'Moradia', null, false),
    cat('a1', 'Aluguel', 'm1', false),
    cat('f1', 'alimentação'),
    cat('r1', 'Restaurantes', 'f1'),
    cat('d1', 'Delivery', 'f1'),
    cat('x1', 'Mercado', 'f1', false),
    cat('c1', 'Compras'),
    cat('s1', 'Salário', null, true, 'income'),
    cat('o1', 'Órfã', 'gone', false),
  ];

  it('lists active mains by Portuguese name, each followed by its active subcategories', () => {
    expect(activeTree(list, 'expense').map((l) => [l.category.name, l.depth])).toEqual([
      ['alimentação', 0],
      ['Delivery', 1],
      ['Restaurantes', 1],
      ['Compras', 0],
    ]);
    expect(activeTree(list, 'income').map((l) => l.category.name)).toEqual(['Salário']);
  });

  it('lists archived categories by path', () => {
    expect(archivedByPath(list, 'expense').map((a) => a.path)).toEqual([
      'alimentação › Mercado',
      'Moradia',
      'Moradia › Aluguel',
      'Órfã',
    ]);
    expect(categoryPath(list[8], list)).toBe('Órfã');
  });
});

describe('choices of both kinds', () => {
  it('tells apart two categories of one name by their kind, by path then kind', () => {
    const list = [
      cat('oi', 'Outros', null, true, 'income'),
      cat('oe', 'Outros'),
      cat('a', 'Alimentação'),
      cat('m', 'Mercado', 'a'),
      cat('s', 'Salário', null, false, 'income'),
    ];
    expect(choicesByKind(list, list)).toEqual([
      { id: 'a', label: 'Alimentação (despesa)' },
      { id: 'm', label: 'Alimentação › Mercado (despesa)' },
      { id: 'oe', label: 'Outros (despesa)' },
      { id: 'oi', label: 'Outros (receita)' },
      { id: 's', label: 'Salário (receita)' },
    ]);
  });
});

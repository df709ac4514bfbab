// The family's categories: the last list the native side answered, null before the first load.
// Every action keeps the answered list. The tree order and the paths shown by the pages that
// list categories are here too, so that they agree.
import { signal } from '@preact/signals';
import {
  type Category,
  type CategoryKind,
  type CategoryOptions,
  type NewCategory,
  categoryCommands,
} from '../api/categories';
import type { CategoryColor } from '../lib/palette';

export const categories = signal<Category[] | null>(null);

async function keep(answer: Promise<Category[]>): Promise<Category[]> {
  const list = await answer;
  categories.value = list;
  return list;
}

export const loadCategories = () => keep(categoryCommands.list());
export const createDefaultCategories = () => keep(categoryCommands.createDefaults());
export const createCategory = (input: NewCategory) => keep(categoryCommands.create(input));
export const updateCategory = (id: string, name: string, color: CategoryColor | null) =>
  keep(categoryCommands.update(id, { name, color }));
export const archiveCategory = (id: string) => keep(categoryCommands.archive(id));
export const reactivateCategory = (id: string) => keep(categoryCommands.reactivate(id));
export const deleteCategory = (id: string) => keep(categoryCommands.remove(id));
export const setCategoryOptions = (id: string, options: CategoryOptions) =>
  keep(categoryCommands.setOptions(id, options));

const collator = new Intl.Collator('pt-BR', { sensitivity: 'base' });

/** Names in Portuguese order, ignoring case and accents. */
export function compareNames(a: string, b: string): number {
  return collator.compare(a, b);
}

/** One line of a category tree: a main category, or a subcategory under it. */
export interface TreeLine {
  category: Category;
  depth: 0 | 1;
}

/**
 * The active categories of a kind in tree order: each active main category (by name) followed by
 * its active subcategories (by name).
 */
export function activeTree(list: readonly Category[], kind: CategoryKind): TreeLine[] {
  const active = list.filter((c) => c.kind === kind && c.active);
  const mains = active.filter((c) => c.parentId === null).sort((a, b) => compareNames(a.name, b.name));
  const out: TreeLine[] = [];
  for (const main of mains) {
    out.push({ category: main, depth: 0 });
    active
      .filter((c) => c.parentId === main.id)
      .sort((a, b) => compareNames(a.name, b.name))
      .forEach((sub) => out.push({ category: sub, depth: 1 }));
  }
  return out;
}

/** "{principal} › {nome}" for a subcategory whose main category is known; otherwise the name. */
export function categoryPath(category: Category, list: readonly Category[]): string {
  if (category.parentId === null) return category.name;
  const parent = list.find((c) => c.id === category.parentId);
  return parent ? `${parent.name} › ${category.name}` : category.name;
}

/** The archived categories of a kind, by path. */
export function archivedByPath(list: readonly Category[], kind: CategoryKind): { category: Category; path: string }[] {
  return list
    .filter((c) => c.kind === kind && !c.active)
    .map((category) => ({ category, path: categoryPath(category, list) }))
    .sort((a, b) => compareNames(a.path, b.path));
}

/** The active subcategories of a main category. */
export function activeChildren(list: readonly Category[], id: string): Category[] {
  return list.filter((c) => c.parentId === id && c.active);
}

/**
 * Categories to choose among in a list that holds both kinds: each labelled with its path and its
 * kind ("Outros (despesa)", "Outros (receita)"), so that two of one name are told apart, in
 * Portuguese order of the path, then of the kind. `all` finds the main categories of the paths.
 */
export function choicesByKind(shown: readonly Category[], all: readonly Category[]): { id: string; label: string }[] {
  // By the path alone first: the kind after it must not put "Alimentação › Mercado" before "Alimentação".
  return shown
    .map((c) => ({ c, path: categoryPath(c, all) }))
    .sort((a, b) => compareNames(a.path, b.path) || compareNames(a.c.kind, b.c.kind))
    .map(({ c, path }) => ({ id: c.id, label: `${path} (${c.kind === 'income' ? 'receita' : 'despesa'})` }));
}

// Commands of the category tree and its suggested set.
import { call } from '../lib/transport';
import type { CategoryColor } from '../lib/palette';

export type CategoryKind = 'expense' | 'income';
export type TaxDeduction = 'health' | 'education';

export interface Category {
  id: string;
  name: string;
  kind: CategoryKind;
  parentId: string | null;
  color: CategoryColor | null;
  active: boolean;
  budgetRollover: boolean;
  taxDeductible: TaxDeduction | null;
}

export interface NewCategory {
  name: string;
  kind: CategoryKind;
  parentId: string | null;
  color: CategoryColor | null;
}

export interface CategoryOptions {
  budgetRollover: boolean;
  taxDeductible: TaxDeduction | null;
}

export const categoryCommands = {
  list: () => call<Category[]>('list_categories'),
  createDefaults: () => call<Category[]>('create_default_categories'),
  create: (input: NewCategory) => call<Category[]>('create_category', { input }),
  update: (id: string, changes: { name: string; color: CategoryColor | null }) =>
    call<Category[]>('update_category', { id, changes }),
  archive: (id: string) => call<Category[]>('archive_category', { id }),
  reactivate: (id: string) => call<Category[]>('reactivate_category', { id }),
  remove: (id: string) => call<Category[]>('delete_category', { id }),
  setOptions: (id: string, options: CategoryOptions) => call<Category[]>('set_category_options', { id, options }),
};

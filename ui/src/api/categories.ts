// Commands of the category tree, the categorisation rules and the tags.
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

export interface Tag {
  id: string;
  name: string;
  usage: number;
}

export const tagCommands = {
  list: () => call<Tag[]>('list_tags'),
  create: (name: string) => call<Tag[]>('create_tag', { name }),
  rename: (id: string, name: string) => call<Tag[]>('rename_tag', { id, name }),
  remove: (id: string) => call<Tag[]>('delete_tag', { id }),
};

export interface Rule {
  id: string;
  pattern: string;
  kind: CategoryKind;
  categoryId: string;
  categoryName: string;
  categoryActive: boolean;
}

export interface RuleInput {
  pattern: string;
  kind: CategoryKind;
  /** Empty when none was chosen (the native side answers "escolha a categoria"). */
  categoryId: string;
}

export const ruleCommands = {
  list: () => call<Rule[]>('list_rules'),
  create: (input: RuleInput) => call<Rule[]>('create_rule', { input }),
  update: (id: string, input: RuleInput) => call<Rule[]>('update_rule', { id, input }),
  remove: (id: string) => call<Rule[]>('delete_rule', { id }),
};

// Commands of the categorisation rules.
import { call } from '../lib/transport';
import type { CategoryKind } from './categories';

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

/** A category suggested for a description: by a rule or by the history of the last months. */
export interface CategorySuggestion {
  categoryId: string;
  name: string;
  source: 'rule' | 'history';
}

export const ruleCommands = {
  suggest: (description: string, income: boolean) =>
    call<CategorySuggestion | null>('suggest_category', { description, income }),
  suggestPattern: (description: string) => call<string>('suggest_rule_pattern', { description }),
  recategorizationCount: (description: string, categoryId: string) =>
    call<number>('recategorization_count', { description, categoryId }),
  list: () => call<Rule[]>('list_rules'),
  create: (input: RuleInput) => call<Rule[]>('create_rule', { input }),
  update: (id: string, input: RuleInput) => call<Rule[]>('update_rule', { id, input }),
  remove: (id: string) => call<Rule[]>('delete_rule', { id }),
};

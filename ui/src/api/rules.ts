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

export const ruleCommands = {
  list: () => call<Rule[]>('list_rules'),
  create: (input: RuleInput) => call<Rule[]>('create_rule', { input }),
  update: (id: string, input: RuleInput) => call<Rule[]>('update_rule', { id, input }),
  remove: (id: string) => call<Rule[]>('delete_rule', { id }),
};

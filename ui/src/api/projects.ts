// The family's projects (trips, renovations and other cost centres) with their totals, one
// project's detail, and the commands that change them. Every change answers the whole list.
import { call } from '../lib/transport';

export interface ProjectSummary {
  id: string;
  name: string;
  color: string | null;
  budget: number | null;
  startDate: string | null;
  endDate: string | null;
  notes: string | null;
  active: boolean;
  /** Confirmed expenses. */
  spent: number;
  /** Confirmed income. */
  received: number;
  /** Pending expenses. */
  planned: number;
  /** Entries not cancelled. */
  count: number;
  /** Budget minus spent; null without budget. */
  remaining: number | null;
  /** Spent × 10000 ÷ budget; null without budget. */
  usedBp: number | null;
}

export interface ProjectInput {
  name: string;
  budget: number | null;
  startDate: string | null;
  endDate: string | null;
  notes: string | null;
}

export interface ProjectEntry {
  id: string;
  date: string;
  description: string;
  categoryName: string | null;
  creditCardName: string | null;
  accountName: string | null;
  status: string;
  type: string;
  amount: number;
}

export interface ProjectDetail {
  project: ProjectSummary;
  byCategory: { label: string; amount: number }[];
  transactions: ProjectEntry[];
}

export const projectCommands = {
  list: () => call<ProjectSummary[]>('list_projects'),
  detail: (id: string) => call<ProjectDetail>('get_project', { id }),
  create: (input: ProjectInput) => call<ProjectSummary[]>('create_project', { input }),
  update: (id: string, input: ProjectInput) => call<ProjectSummary[]>('update_project', { id, input }),
  setActive: (id: string, active: boolean) => call<ProjectSummary[]>('set_project_active', { id, active }),
  remove: (id: string) => call<ProjectSummary[]>('delete_project', { id }),
  /** Sets the project of the entries, or clears it with null. */
  assign: (transactionIds: string[], projectId: string | null) => call<unknown>('assign_project', { transactionIds, projectId }),
};

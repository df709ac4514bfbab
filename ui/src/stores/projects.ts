// The family's projects: the last answered list, shared by the pages that link entries to a
// project and the projects page. Every change keeps the list it answers; a failed action leaves
// the store as it was.
import { signal } from '@preact/signals';
import { type ProjectInput, type ProjectSummary, projectCommands } from '../api/projects';
import { inOrder } from '../lib/inOrder';

/** The projects with their totals, active first; null until loaded. */
export const projects = signal<ProjectSummary[] | null>(null);

// An opening load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<ProjectSummary[]>) => inSendingOrder(answer, (value) => (projects.value = value));

export const load = () => keep(projectCommands.list());
export const create = (input: ProjectInput) => keep(projectCommands.create(input));
export const update = (id: string, input: ProjectInput) => keep(projectCommands.update(id, input));
export const setActive = (id: string, active: boolean) => keep(projectCommands.setActive(id, active));
export const remove = (id: string) => keep(projectCommands.remove(id));

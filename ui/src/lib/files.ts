// The desktop shell's file dialogs. The file itself is read or written by the native side.
import { type Args, call, shellCall } from './transport';

export interface NameFilter {
  name: string;
  extensions: string[];
}

export interface PickedFile {
  /** The last part of the chosen path. */
  name: string;
  /** The command arguments that name the file. */
  arg: { path: string };
}

/** The last part of a path, after the last "\\" or "/". */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** Opens the dialog for one file; nothing when the user cancels. */
export async function pickFile(filters: NameFilter[]): Promise<PickedFile | undefined> {
  const path = await shellCall<string | null>('open_dialog', { filters, directory: false, multiple: false });
  return path ? { name: baseName(path), arg: { path } } : undefined;
}

/** Opens the dialog for one folder; its path, or nothing when the user cancels. */
export async function pickFolder(): Promise<string | undefined> {
  const path = await shellCall<string | null>('open_dialog', { directory: true, multiple: false });
  return path ?? undefined;
}

/** Asks where to save, then has `command` write there; nothing when the user cancels. */
export async function saveFileAs<T = unknown>(options: {
  command: string;
  args: Args;
  defaultName: string;
  filters: NameFilter[];
}): Promise<{ where: string; result: T } | undefined> {
  const path = await shellCall<string | null>('save_dialog', {
    defaultName: options.defaultName,
    filters: options.filters,
  });
  if (!path) return undefined;
  const result = await call<T>(options.command, { ...options.args, path });
  return { where: path, result };
}

/** Opens a receipt with its associated program (the native side writes a temporary copy). */
export function openAttachment(id: string): Promise<unknown> {
  return call('open_attachment', { id });
}

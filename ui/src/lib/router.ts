// Addresses live in the fragment of the page's address (#/lancamentos?novo=1), so a reload
// keeps the page and the shell never sees the navigation.
import { signal } from '@preact/signals';

export interface Place {
  /** The path without the query: "/lancamentos". */
  path: string;
  /** The query after "?", possibly empty. */
  query: URLSearchParams;
}

/** "/lancamentos/" → "/lancamentos"; "" → "/"; repeated slashes collapse. */
export function normalizePath(path: string): string {
  let p = path.replace(/\/{2,}/g, '/');
  if (!p.startsWith('/')) p = `/${p}`;
  if (p.length > 1) p = p.replace(/\/+$/, '');
  return p || '/';
}

/** Reads a fragment such as "#/lancamentos?novo=1" (the "#" optional). */
export function parseHash(hash: string): Place {
  const raw = hash.startsWith('#') ? hash.slice(1) : hash;
  const at = raw.indexOf('?');
  const pathText = at < 0 ? raw : raw.slice(0, at);
  let path: string;
  try {
    path = decodeURI(pathText);
  } catch {
    path = pathText;
  }
  return { path: normalizePath(path), query: new URLSearchParams(at < 0 ? '' : raw.slice(at + 1)) };
}

/** The href of a link to an address of the interface: "/contas" → "#/contas". */
export function href(to: string): string {
  return `#${to}`;
}

/**
 * Whether a menu entry is the current one: "/" only on the dashboard itself, every other entry
 * also on its sub-pages ("/lancamentos" on "/lancamentos/recorrentes", not on "/lancamentosx").
 */
export function isCurrentEntry(entryPath: string, currentPath: string): boolean {
  if (entryPath === '/') return currentPath === '/';
  return currentPath === entryPath || currentPath.startsWith(`${entryPath}/`);
}

/** Where the interface is; follows the fragment once the router started. */
export const place = signal<Place>({ path: '/', query: new URLSearchParams() });

/** Goes to an address such as "/lancamentos?novo=1". */
export function navigate(to: string): void {
  const target = href(to);
  if (window.location.hash === target) return;
  window.location.hash = target;
}

/** Reads the current fragment and follows its changes; answers the stop. */
export function startRouter(): () => void {
  const read = () => {
    place.value = parseHash(window.location.hash);
  };
  read();
  window.addEventListener('hashchange', read);
  return () => window.removeEventListener('hashchange', read);
}

// The frame's keyboard shortcuts: Ctrl+N opens a new entry; Ctrl+K, or "/" outside a text
// field, goes to the search box.
import { navigate } from '../lib/router';

/** Whether typing in the element types text, so that "/" must reach it. */
export function typesText(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  const tag = element.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  const type = (element as HTMLInputElement).type;
  return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(type);
}

export type Shortcut = 'new-entry' | 'search' | null;

/** The shortcut a key press stands for, given whether the focus is in a text field. */
export function shortcutOf(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>,
  inTextField: boolean,
): Shortcut {
  const key = event.key.toLowerCase();
  if (event.ctrlKey && !event.altKey && !event.metaKey) {
    if (key === 'n' && !event.shiftKey) return 'new-entry';
    if (key === 'k') return 'search';
    return null;
  }
  if (key === '/' && !event.ctrlKey && !event.altKey && !event.metaKey && !inTextField) return 'search';
  return null;
}

/** Listens for the shortcuts while the frame is shown; answers the stop. */
export function listenShortcuts(focusSearch: () => void): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.defaultPrevented || event.isComposing) return;
    const shortcut = shortcutOf(event, typesText(document.activeElement));
    if (!shortcut) return;
    event.preventDefault();
    if (shortcut === 'new-entry') navigate('/lancamentos?novo=1');
    else focusSearch();
  };
  document.addEventListener('keydown', onKey);
  return () => document.removeEventListener('keydown', onKey);
}

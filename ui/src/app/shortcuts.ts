// The frame's keyboard shortcuts: Ctrl+N opens a new entry; Ctrl+K, or "/" outside a text
// field, goes to the search box; Escape inside a form that can be cancelled closes it.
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

/** The enabled "Cancelar" button of the form that holds the element, or null. */
export function cancelButtonOf(element: Element | null): HTMLButtonElement | null {
  const form = element?.closest('form');
  if (!form) return null;
  for (const button of form.querySelectorAll('button')) {
    if (button.type === 'button' && !button.disabled && button.textContent?.trim() === 'Cancelar') return button;
  }
  return null;
}

/** Listens for the shortcuts while the frame is shown; answers the stop. */
export function listenShortcuts(focusSearch: () => void): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.defaultPrevented || event.isComposing) return;
    if (event.key === 'Escape') {
      const cancel = cancelButtonOf(event.target instanceof Element ? event.target : null);
      if (!cancel) return;
      event.preventDefault();
      cancel.click();
      return;
    }
    const shortcut = shortcutOf(event, typesText(document.activeElement));
    if (!shortcut) return;
    event.preventDefault();
    if (shortcut === 'new-entry') navigate('/lancamentos?novo=1');
    else focusSearch();
  };
  document.addEventListener('keydown', onKey);
  return () => document.removeEventListener('keydown', onKey);
}

// Window widths the frame changes its layout at.
import { type Signal, signal } from '@preact/signals';

/** Below this width the menu is a dialog and the search box is hidden. */
export const NARROW_QUERY = '(max-width: 767.98px)';
/** Below this width the menu starts collapsed when nothing is stored. */
export const MENU_COLLAPSE_WIDTH = 1024;

function mediaSignal(query: string): Signal<boolean> {
  if (typeof window === 'undefined' || !window.matchMedia) return signal(false);
  const list = window.matchMedia(query);
  const value = signal(list.matches);
  list.addEventListener('change', () => {
    value.value = list.matches;
  });
  return value;
}

/** True while the window is narrower than 768 pixels. */
export const narrowWindow = mediaSignal(NARROW_QUERY);

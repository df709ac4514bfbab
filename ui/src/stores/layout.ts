// The frame's layout: whether the menu is collapsed (kept in local storage) and whether the
// narrow window's menu panel is open (always closed at start).
import { signal } from '@preact/signals';
import { STORAGE_KEYS, readStored, writeStored } from '../lib/storage';
import { MENU_COLLAPSE_WIDTH } from '../lib/viewport';

/** "1" collapsed, "0" expanded; nothing stored: collapsed in windows narrower than 1024 pixels. */
export function storedCollapsed(stored: string | null, windowWidth: number): boolean {
  if (stored === '1') return true;
  if (stored === '0') return false;
  return windowWidth < MENU_COLLAPSE_WIDTH;
}

export const sidebarCollapsed = signal(
  storedCollapsed(
    readStored(STORAGE_KEYS.menuCollapsed),
    typeof window === 'undefined' ? MENU_COLLAPSE_WIDTH : window.innerWidth,
  ),
);
export const mobileMenuOpen = signal(false);

export function toggleSidebar(): void {
  sidebarCollapsed.value = !sidebarCollapsed.value;
  writeStored(STORAGE_KEYS.menuCollapsed, sidebarCollapsed.value ? '1' : '0');
}

export function setMobileMenuOpen(open: boolean): void {
  mobileMenuOpen.value = open;
}

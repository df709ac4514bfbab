// The colour theme and the marks on the document's root that the style sheet reads.
import type { MemberRole, Theme, UsageMode } from '../api/types';

const DARK_QUERY = '(prefers-color-scheme: dark)';

let theme: Theme = 'system';
let systemDark: MediaQueryList | undefined;

function root(): HTMLElement | undefined {
  return typeof document === 'undefined' ? undefined : document.documentElement;
}

function paint(): void {
  const el = root();
  if (!el) return;
  const dark = theme === 'dark' || (theme === 'system' && (systemDark?.matches ?? false));
  el.classList.toggle('dark', dark);
  el.style.colorScheme = dark ? 'dark' : 'light';
}

/** Applies a theme; `system` follows the system's preference, also when it changes later. */
export function applyTheme(next: Theme): void {
  theme = next;
  if (!systemDark && typeof window !== 'undefined' && window.matchMedia) {
    systemDark = window.matchMedia(DARK_QUERY);
    systemDark.addEventListener('change', paint);
  }
  paint();
}

/** Marks the root with the usage mode (`family` while none is chosen). */
export function markUsageMode(mode: UsageMode | null): void {
  const el = root();
  if (el) el.dataset.usage = mode === 'personal' ? 'personal' : 'family';
}

/** Marks the root with the current user's role (`owner` when nobody is signed in). */
export function markRole(role: MemberRole | null | undefined): void {
  const el = root();
  if (el) el.dataset.role = role === 'member' ? 'member' : 'owner';
}

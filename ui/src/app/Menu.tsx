// The menu: a column beside the page in windows of 768 pixels and wider (240 pixels, or 64 when
// collapsed), and a panel over the page, opened by the menu button, in narrower windows.
import { useEffect, useRef } from 'preact/hooks';
import { frameMark } from '../components/markers';
import { href, isCurrentEntry, place } from '../lib/router';
import { narrowWindow } from '../lib/viewport';
import { mobileMenuOpen, setMobileMenuOpen, sidebarCollapsed } from '../stores/layout';
import { MENU_GROUPS } from './menuEntries';

function MenuEntries({ collapsed, onChoose }: { collapsed: boolean; onChoose?: () => void }) {
  const path = place.value.path;
  return (
    <>
      {MENU_GROUPS.map((group, index) => (
        <ul class="vm-menu-group" key={index}>
          {group.map(({ path: to, label, icon: Icon }) => {
            const current = isCurrentEntry(to, path);
            return (
              <li key={to}>
                <a
                  class={current ? 'vm-menu-entry vm-current' : 'vm-menu-entry'}
                  href={href(to)}
                  aria-current={current ? 'page' : undefined}
                  title={collapsed ? label : undefined}
                  aria-label={collapsed ? label : undefined}
                  onClick={onChoose}
                >
                  <Icon size={18} aria-hidden="true" />
                  {!collapsed && <span class="vm-menu-label">{label}</span>}
                </a>
              </li>
            );
          })}
        </ul>
      ))}
    </>
  );
}

/** The column of the wide window. */
export function SideMenu() {
  const collapsed = sidebarCollapsed.value;
  return (
    <nav class={collapsed ? 'vm-menu vm-menu-collapsed' : 'vm-menu'} aria-label="Menu principal" {...frameMark}>
      <MenuEntries collapsed={collapsed} />
    </nav>
  );
}

/** The panel of the narrow window: a modal dialog over a dimmed backdrop. */
export function MenuPanel() {
  const panel = useRef<HTMLDivElement>(null);
  const open = mobileMenuOpen.value && narrowWindow.value;

  // The panel belongs to narrow windows only: widening the window closes it.
  useEffect(() => {
    if (!narrowWindow.value && mobileMenuOpen.value) setMobileMenuOpen(false);
  }, [narrowWindow.value]);

  useEffect(() => {
    if (!open) return;
    const opener = document.activeElement as HTMLElement | null;
    const links = panel.current;
    (links?.querySelector<HTMLElement>('a[aria-current="page"]') ?? links?.querySelector<HTMLElement>('a'))?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        setMobileMenuOpen(false);
      }
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      opener?.focus?.();
    };
  }, [open]);

  if (!open) return null;
  const close = () => setMobileMenuOpen(false);
  return (
    <div class="vm-menu-overlay" {...frameMark}>
      <button type="button" class="vm-menu-backdrop" aria-label="Fechar o menu" onClick={close} />
      <div class="vm-menu-panel" role="dialog" aria-modal="true" aria-label="Menu" ref={panel}>
        <nav class="vm-menu vm-menu-in-panel" aria-label="Menu principal">
          <MenuEntries collapsed={false} onChoose={close} />
        </nav>
      </div>
    </div>
  );
}

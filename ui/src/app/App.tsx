// The frame of the application behind the gates: the header on top and, below it, the menu and
// the main area, which scrolls by itself and shows the page of the current address.
import { useEffect, useRef } from 'preact/hooks';
import { trackOpeners } from '../lib/focus';
import { place } from '../lib/router';
import { focusSearch } from './GlobalSearch';
import { Header } from './Header';
import { MenuPanel, SideMenu } from './Menu';
import { RouteView } from './RouteView';
import { listenShortcuts } from './shortcuts';

export function App() {
  const main = useRef<HTMLElement>(null);
  const path = place.value.path;

  useEffect(() => listenShortcuts(focusSearch), []);
  useEffect(() => trackOpeners(), []);
  // A new page starts at its top.
  useEffect(() => {
    main.current?.scrollTo?.({ top: 0 });
  }, [path]);

  return (
    <div class="vm-frame" data-vm-app="">
      <Header />
      <div class="vm-frame-body">
        <SideMenu />
        <MenuPanel />
        <main class="vm-main" ref={main}>
          <div class="vm-main-inner">
            <RouteView />
          </div>
        </main>
      </div>
    </div>
  );
}

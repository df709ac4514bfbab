import { render } from 'preact';
import './styles/index.css';
import { App } from './app/App';
import { watchBackground } from './app/background';
import { watchIdleLock } from './app/idleLock';
import { AppGate } from './gates/AppGate';
import { SystemGate } from './gates/SystemGate';
import { startRouter } from './lib/router';
import { applyTheme, markRole, markUsageMode } from './lib/theme';
import { initTransport } from './lib/transport';
import { markPrivacy } from './stores/privacy';

initTransport();
// The marks on the root come before the first display: the page never shows amounts
// unblurred in privacy mode, nor the wrong palette. (The page allows no inline script.)
applyTheme('system');
markUsageMode(null);
markRole(null);
markPrivacy();
startRouter();
watchIdleLock();
watchBackground();

render(
  <SystemGate>
    <AppGate>
      <App />
    </AppGate>
  </SystemGate>,
  document.getElementById('app')!,
);
document.getElementById('vm-splash')?.remove();

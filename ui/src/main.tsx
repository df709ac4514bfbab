import { render } from 'preact';
import './styles/index.css';
import { App } from './app/App';
import { AppGate } from './gates/AppGate';
import { SystemGate } from './gates/SystemGate';
import { applyTheme, markRole, markUsageMode } from './lib/theme';
import { initTransport } from './lib/transport';

initTransport();
applyTheme('system');
markUsageMode(null);
markRole(null);

render(
  <SystemGate>
    <AppGate>
      <App />
    </AppGate>
  </SystemGate>,
  document.getElementById('app')!,
);
document.getElementById('vm-splash')?.remove();

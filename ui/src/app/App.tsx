// The application behind the gates. The frame with its menu and pages replaces this.
import { Lockup } from '../components/Brand';

export function App() {
  return (
    <div class="vm-app" data-vm-app="">
      <header class="vm-app-header">
        <Lockup size="md" />
      </header>
      <main class="vm-app-main" />
    </div>
  );
}

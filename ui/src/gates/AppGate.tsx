// The application gate: family setup, the login, the usage question and the password change,
// in that order, before the application itself.
import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { DatabaseZap } from 'lucide-preact';
import { Button } from '../components/Button';
import { Loader } from '../components/Loader';
import { SELECTABLE } from '../components/markers';
import { family } from '../stores/family';
import { gateState, loadAppGate, watchSession } from '../stores/gate';
import { preferences } from '../stores/preferences';
import { session } from '../stores/session';
import { FamilySetup } from './FamilySetup';
import { GateCard } from './GateCard';
import { Login } from './Login';
import { PasswordChange } from './PasswordChange';
import { UsageQuestion } from './UsageQuestion';

export function AppGate({ children }: { children: ComponentChildren }) {
  useEffect(() => {
    void loadAppGate();
    return watchSession();
  }, []);

  const state = gateState.value;
  if (state.kind === 'loading') return <Loader variant="screen" />;
  if (state.kind === 'failed') {
    return (
      <GateCard icon={<DatabaseZap size={40} class="vm-expense" />}>
        <h1 class="vm-gate-title">Não foi possível carregar seus dados</h1>
        <p class={`vm-gate-text ${SELECTABLE}`}>{state.error}</p>
        <div class="vm-gate-actions">
          <Button variant="outline" onClick={() => void loadAppGate()}>
            Tentar novamente
          </Button>
        </div>
      </GateCard>
    );
  }

  const current = family.value;
  if (!current) return <FamilySetup />;
  const status = session.value;
  if (!status) return <Loader variant="screen" />;
  // Signing in comes before the usage question: only a signed-in owner may answer it.
  if (status.loginRequired && !status.current) return <Login status={status} />;
  if (preferences.value.usageMode === null && current.members.length === 1) return <UsageQuestion />;
  if (status.current?.mustChangePassword) return <PasswordChange user={status.current} />;
  return <>{children}</>;
}

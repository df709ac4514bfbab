// The system gate: stops at a screen of its own when the native start-up could not open the data.
import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { DatabaseZap, MonitorSmartphone } from 'lucide-preact';
import { Button } from '../components/Button';
import { ErrorLine } from '../components/ErrorLine';
import { Loader } from '../components/Loader';
import { SELECTABLE } from '../components/markers';
import { useAction } from '../lib/action';
import { capitalizeFirst } from '../lib/text';
import { forceOpenDatabase, loadSystemStatus, systemLoadError, systemLoading, systemStatus } from '../stores/system';
import { GateCard } from './GateCard';

export function SystemGate({ children }: { children: ComponentChildren }) {
  useEffect(() => {
    void loadSystemStatus();
  }, []);

  if (systemLoading.value) return <Loader variant="screen" />;
  const status = systemStatus.value;
  const startupError = status?.error ?? null;
  if (startupError?.code === 'DB_LOCKED') return <LockedScreen message={startupError.message} />;
  const failure = systemLoadError.value ?? startupError;
  if (failure) return <FailureScreen message={failure.message} dbPath={status?.dbPath ?? '—'} />;
  return <>{children}</>;
}

function LockedScreen({ message }: { message: string }) {
  const action = useAction();
  return (
    <GateCard icon={<MonitorSmartphone size={40} class="vm-warning" />}>
      <h1 class="vm-gate-title">Seus dados estão abertos em outro computador</h1>
      <p class={`vm-gate-text ${SELECTABLE}`}>{capitalizeFirst(message)}</p>
      <p class="vm-gate-text vm-muted">
        Abrir nos dois ao mesmo tempo pode fazer um computador apagar o que o outro gravou. Se o outro computador
        desligou sem fechar o app, dá para abrir mesmo assim.
      </p>
      <ErrorLine text={action.error} />
      <div class="vm-gate-actions">
        <Button variant="outline" onClick={() => void loadSystemStatus()} disabled={action.busy}>
          Tentar de novo
        </Button>
        <Button variant="ghost" onClick={() => void action.run(forceOpenDatabase)} disabled={action.busy}>
          Abrir mesmo assim
        </Button>
      </div>
    </GateCard>
  );
}

function FailureScreen({ message, dbPath }: { message: string; dbPath: string }) {
  return (
    <GateCard icon={<DatabaseZap size={40} class="vm-expense" />}>
      <h1 class="vm-gate-title">Não foi possível abrir seus dados</h1>
      <p class={`vm-gate-text ${SELECTABLE}`}>{capitalizeFirst(message)}</p>
      <p class="vm-gate-text vm-muted">Nenhum dado foi alterado. Seu banco de dados continua em:</p>
      <pre class={`vm-code ${SELECTABLE}`}>
        <code>{dbPath}</code>
      </pre>
      <div class="vm-gate-actions">
        <Button variant="outline" onClick={() => void loadSystemStatus()}>
          Tentar novamente
        </Button>
      </div>
    </GateCard>
  );
}

// A family of one member without a usage mode: ask how the app is used.
import { useState } from 'preact/hooks';
import type { UsageMode } from '../api/types';
import { Button } from '../components/Button';
import { ErrorLine } from '../components/ErrorLine';
import { useAction } from '../lib/action';
import { setUsageMode } from '../stores/preferences';
import { GateCard } from './GateCard';
import { UsageChooser } from './UsageChooser';

export function UsageQuestion() {
  const [mode, setMode] = useState<UsageMode | null>(null);
  const action = useAction();
  return (
    <GateCard brand wide>
      <h1 class="vm-gate-title">Uma pergunta rápida</h1>
      <p class="vm-gate-text vm-muted">
        Agora o app também serve para quem usa sozinho. Como você usa? Nada dos seus dados muda; dá para trocar depois
        em Configurações.
      </p>
      <UsageChooser value={mode} onChange={setMode} disabled={action.busy} />
      <ErrorLine text={action.error} />
      <div class="vm-gate-actions">
        <Button disabled={mode === null || action.busy} onClick={() => mode && void action.run(() => setUsageMode(mode))}>
          Continuar
        </Button>
      </div>
    </GateCard>
  );
}

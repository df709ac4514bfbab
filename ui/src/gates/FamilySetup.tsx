// No family yet: how the app is used, then the names, then `setup_family`.
import { useState } from 'preact/hooks';
import { ArrowLeft, LoaderCircle } from 'lucide-preact';
import type { UsageMode } from '../api/types';
import { Button } from '../components/Button';
import { ErrorLine } from '../components/ErrorLine';
import { Field, Input } from '../components/Field';
import { useAction } from '../lib/action';
import { setupFamily } from '../stores/family';
import { GateCard } from './GateCard';
import { UsageChooser } from './UsageChooser';

export function FamilySetup() {
  const [step, setStep] = useState<'mode' | 'names'>('mode');
  const [mode, setMode] = useState<UsageMode | null>(null);
  const [familyName, setFamilyName] = useState('');
  const [ownerName, setOwnerName] = useState('');
  const action = useAction();

  if (step === 'mode' || mode === null) {
    return (
      <GateCard brand wide>
        <h1 class="vm-gate-title">Boas-vindas</h1>
        <p class="vm-gate-text vm-muted">Como você quer usar o app? Dá para mudar depois em Configurações.</p>
        <UsageChooser value={mode} onChange={setMode} />
        <div class="vm-gate-actions">
          <Button disabled={mode === null} onClick={() => setStep('names')}>
            Continuar
          </Button>
        </div>
      </GateCard>
    );
  }

  const personal = mode === 'personal';
  const submit = (event: Event) => {
    event.preventDefault();
    // In personal use the family takes the owner's name; the native side checks both names.
    void action.run(() => setupFamily(personal ? ownerName : familyName, ownerName, mode));
  };

  return (
    <GateCard brand>
      <form class="vm-gate-form" onSubmit={submit} noValidate>
        <a
          href="#"
          class="vm-back-link"
          onClick={(event) => {
            event.preventDefault();
            action.clear();
            setStep('mode');
          }}
        >
          <ArrowLeft size={14} /> Voltar
        </a>
        <h1 class="vm-gate-title">{personal ? 'Como podemos te chamar?' : 'Sua família'}</h1>
        <p class="vm-gate-text vm-muted">
          {personal
            ? 'É só o seu nome. Tudo fica guardado neste computador.'
            : 'Dê um nome à sua família. Depois você cadastra as outras pessoas da casa em Configurações.'}
        </p>
        {!personal && (
          <Field label="Nome da família" id="vm-family-name">
            <Input
              id="vm-family-name"
              placeholder="Ex.: Família Silva"
              maxLength={60}
              autoFocus
              value={familyName}
              onInput={(event) => setFamilyName(event.currentTarget.value)}
            />
          </Field>
        )}
        <Field label="Seu nome" id="vm-owner-name">
          <Input
            id="vm-owner-name"
            placeholder="Ex.: Ana"
            maxLength={60}
            autoFocus={personal}
            value={ownerName}
            onInput={(event) => setOwnerName(event.currentTarget.value)}
          />
        </Field>
        <ErrorLine text={action.error} />
        <Button type="submit" class="vm-wide" disabled={action.busy}>
          {action.busy && <LoaderCircle size={16} class="vm-spin" aria-hidden="true" />}
          Começar
        </Button>
      </form>
    </GateCard>
  );
}

// A login is required and nobody is signed in: choose who is using the app, then the password.
import { useState } from 'preact/hooks';
import { ArrowLeft, Lock } from 'lucide-preact';
import type { AuthStatus, MemberLogin } from '../api/types';
import { Button } from '../components/Button';
import { ErrorLine } from '../components/ErrorLine';
import { Input } from '../components/Field';
import { useAction } from '../lib/action';
import { initials } from '../lib/text';
import { familyUse } from '../stores/preferences';
import { login } from '../stores/session';
import { GateCard } from './GateCard';

const NO_PASSWORD_HINT = 'Peça ao dono para criar a sua senha em Configurações → Segurança';

export function Login({ status }: { status: AuthStatus }) {
  const members = status.members;
  const fixed = !familyUse.value || members.length === 1;
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [password, setPassword] = useState('');
  const action = useAction();

  const chosen: MemberLogin | undefined = fixed ? members[0] : members.find((m) => m.userId === chosenId);

  if (!chosen) {
    return (
      <GateCard brand>
        <h1 class="vm-gate-title">Quem está usando?</h1>
        <ul class="vm-members" aria-label="Membros">
          {members.map((member) => (
            <li key={member.userId} title={member.hasPassword ? undefined : NO_PASSWORD_HINT}>
              <button
                type="button"
                class="vm-member"
                disabled={!member.hasPassword}
                title={member.hasPassword ? undefined : NO_PASSWORD_HINT}
                onClick={() => setChosenId(member.userId)}
              >
                <span class="vm-badge" aria-hidden="true">
                  {initials(member.name)}
                </span>
                <span class="vm-member-name">{member.name}</span>
                {!member.hasPassword && <span class="vm-member-note">sem senha</span>}
              </button>
            </li>
          ))}
        </ul>
      </GateCard>
    );
  }

  const submit = async (event: Event) => {
    event.preventDefault();
    if (!password) return;
    const ok = await action.run(() => login(chosen.userId, password));
    if (!ok) setPassword('');
  };

  return (
    <GateCard brand>
      <form class="vm-gate-form vm-login" onSubmit={submit} noValidate>
        {!fixed && (
          <a
            href="#"
            class="vm-back-link"
            onClick={(event) => {
              event.preventDefault();
              setPassword('');
              action.clear();
              setChosenId(null);
            }}
          >
            <ArrowLeft size={14} /> Trocar de pessoa
          </a>
        )}
        <div class="vm-login-lock">
          <Lock size={28} />
        </div>
        <h1 class="vm-gate-title vm-center">Olá, {chosen.name}</h1>
        <Input
          key={chosen.userId}
          type="password"
          class="vm-center-text"
          aria-label="Senha"
          placeholder="Senha"
          autoComplete="current-password"
          autoFocus
          value={password}
          onInput={(event) => setPassword(event.currentTarget.value)}
        />
        <Button type="submit" class="vm-wide" disabled={action.busy || password === ''}>
          Entrar
        </Button>
        <ErrorLine text={action.error} />
        <p class="vm-hint">
          {chosen.role === 'owner'
            ? 'Esqueceu a senha? Ela não pode ser recuperada: restaure um backup feito antes de criá-la.'
            : 'Esqueceu a senha? Peça ao dono da família para criar uma nova em Configurações → Segurança.'}
        </p>
      </form>
    </GateCard>
  );
}

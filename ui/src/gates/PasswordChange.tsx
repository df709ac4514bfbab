// The user signed in with a temporary password: choose one of their own.
import { useState } from 'preact/hooks';
import type { SessionUser } from '../api/types';
import { Button } from '../components/Button';
import { ErrorLine } from '../components/ErrorLine';
import { Field, Input } from '../components/Field';
import { useAction } from '../lib/action';
import { logout, setOwnPassword } from '../stores/session';
import { GateCard } from './GateCard';

const MIN_LENGTH = 4;

export function PasswordChange({ user }: { user: SessionUser }) {
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const action = useAction();

  const submit = (event: Event) => {
    event.preventDefault();
    // Characters are counted as the native side counts them: code points, not UTF-16 units.
    if ([...next].length < MIN_LENGTH) return action.fail('A senha nova precisa ter pelo menos 4 caracteres.');
    if (next !== repeat) return action.fail('As duas senhas novas não são iguais.');
    void action.run(() => setOwnPassword(current, next));
  };

  return (
    <GateCard brand>
      <form class="vm-gate-form" onSubmit={submit} noValidate>
        <h1 class="vm-gate-title">Crie a sua senha, {user.name}</h1>
        <p class="vm-gate-text vm-muted">
          A senha que você usou agora era provisória (ou o PIN de antes). Escolha uma só sua, com pelo menos 4
          caracteres.
        </p>
        <Field label="Senha que você usou para entrar" id="vm-pw-current">
          <Input
            id="vm-pw-current"
            type="password"
            autoComplete="current-password"
            autoFocus
            value={current}
            onInput={(event) => setCurrent(event.currentTarget.value)}
          />
        </Field>
        <Field label="Senha nova" id="vm-pw-new">
          <Input
            id="vm-pw-new"
            type="password"
            autoComplete="new-password"
            value={next}
            onInput={(event) => setNext(event.currentTarget.value)}
          />
        </Field>
        <Field label="Repita a senha nova" id="vm-pw-repeat">
          <Input
            id="vm-pw-repeat"
            type="password"
            autoComplete="new-password"
            value={repeat}
            onInput={(event) => setRepeat(event.currentTarget.value)}
          />
        </Field>
        <ErrorLine text={action.error} />
        <div class="vm-gate-actions">
          <Button type="submit" disabled={action.busy}>
            Salvar e entrar
          </Button>
          <Button variant="ghost" disabled={action.busy} onClick={() => void action.run(logout)}>
            Sair
          </Button>
        </div>
      </form>
    </GateCard>
  );
}

// "Segurança e lembretes": the own password, the members' temporary passwords, the idle lock,
// the privacy mode, the due-date reminders and the spending alerts.
import { useState } from 'preact/hooks';
import { BellRing, EyeOff, KeyRound, Lock, Users } from 'lucide-preact';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Label, Select } from '../../components/Field';
import { Page } from '../../components/Page';
import { familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { STORAGE_KEYS, readStored, writeStored } from '../../lib/storage';
import { family } from '../../stores/family';
import { familyUse, preferences, setReminders } from '../../stores/preferences';
import { idleMinutes, lock, privacy, setIdleMinutes, togglePrivacy } from '../../stores/privacy';
import { isOwner, removeOwnPassword, resetMemberPassword, session, setOwnPassword } from '../../stores/session';
import { localStampText } from './format';
import { BackToSettings, CheckRow, SettingsColumn } from './shared';
import { OpenedForm } from '../../components/Opened';

const IDLE_CHOICES = [1, 5, 10, 15, 30, 60, 0];
const REMINDER_DAYS = [0, 1, 2, 3, 5, 7, 10, 15];

function idleLabel(minutes: number): string {
  if (minutes === 0) return 'nunca';
  return `${minutes} ${minutes === 1 ? 'minuto' : 'minutos'}`;
}

function reminderLabel(days: number): string {
  if (days === 0) return 'no próprio dia';
  return `${days} ${days === 1 ? 'dia' : 'dias'} de antecedência`;
}

function PasswordCard() {
  const status = session.value!;
  const current = status.current;
  const hasPassword = current?.hasPassword ?? false;
  const owner = isOwner.value;
  const [old, setOld] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [done, setDone] = useState<string | undefined>(undefined);
  const action = useAction();

  let description: string;
  if (status.loginRequired && familyUse.value) {
    description =
      'Ligada: ao abrir o app, cada pessoa escolhe o seu nome e digita a própria senha. Depois de um tempo sem uso, o app volta para essa tela.';
  } else if (status.loginRequired) {
    description = 'Ligada: o app pede a senha ao abrir e depois de um tempo sem uso.';
  } else if (owner) {
    description = 'Sem senha: qualquer pessoa que usa este computador abre o app. Criar a sua senha liga a tela de entrada.';
  } else {
    description = 'O dono ainda não criou a senha dele, então o app abre sem pedir senha.';
  }

  const clearFields = () => {
    setOld('');
    setNext('');
    setRepeat('');
  };
  const save = async () => {
    setDone(undefined);
    if (next.length < 4) return action.fail('A senha precisa ter pelo menos 4 caracteres.');
    if (next !== repeat) return action.fail('As duas senhas digitadas não são iguais.');
    const ok = await action.run(() => setOwnPassword(hasPassword ? old : null, next));
    if (ok) {
      clearFields();
      setDone(hasPassword ? 'Senha trocada.' : owner ? 'Senha criada: ela será pedida ao abrir o app.' : 'Senha criada.');
    }
  };
  const remove = async () => {
    setDone(undefined);
    if (await action.run(() => removeOwnPassword(old))) {
      clearFields();
      setDone('Senha removida: o app abre sem pedir senha.');
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>
          <KeyRound size={18} aria-hidden="true" /> Minha senha
        </CardTitle>
        <CardDescription>
          {description} A senha protege a tela, não o arquivo dos dados; para levar os dados para fora, use o backup
          criptografado.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <form
          class="vm-settings-row"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          {hasPassword && (
            <div class="vm-field">
              <Label for="vm-password-current">Senha atual</Label>
              <Input
                id="vm-password-current"
                type="password"
                maxLength={128}
                autoComplete="current-password"
                value={old}
                onInput={(e) => setOld(e.currentTarget.value)}
              />
            </div>
          )}
          <div class="vm-field">
            <Label for="vm-password-new">{hasPassword ? 'Senha nova' : 'Senha (4 ou mais caracteres)'}</Label>
            <Input
              id="vm-password-new"
              type="password"
              maxLength={128}
              autoComplete="new-password"
              value={next}
              onInput={(e) => setNext(e.currentTarget.value)}
            />
          </div>
          <div class="vm-field">
            <Label for="vm-password-repeat">Repita a senha</Label>
            <Input
              id="vm-password-repeat"
              type="password"
              maxLength={128}
              autoComplete="new-password"
              value={repeat}
              onInput={(e) => setRepeat(e.currentTarget.value)}
            />
          </div>
          <div class="vm-settings-inline" style={{ flexBasis: '100%' }}>
            <Button type="submit" disabled={action.busy}>
              {hasPassword ? 'Trocar a senha' : 'Criar a senha'}
            </Button>
            {owner && hasPassword && (
              <Button variant="outline" disabled={action.busy || old === ''} onClick={() => void remove()}>
                Remover a senha
              </Button>
            )}
            {status.loginRequired && (
              <Button
                variant="ghost"
                onClick={() => void lock().catch((err) => action.fail(String(err)))}
              >
                <Lock size={16} aria-hidden="true" /> Bloquear agora
              </Button>
            )}
          </div>
        </form>
        {done && (
          <p class="vm-settings-status" role="status">
            {done}
          </p>
        )}
        <ErrorLine text={action.error} />
        {status.loginRequired && (
          <div class="vm-settings-inline">
            <Label for="vm-idle-minutes">Bloquear depois de</Label>
            <Select
              id="vm-idle-minutes"
              value={String(idleMinutes.value)}
              onChange={(e) => setIdleMinutes(Number(e.currentTarget.value))}
            >
              {IDLE_CHOICES.map((minutes) => (
                <option key={minutes} value={String(minutes)}>
                  {idleLabel(minutes)}
                </option>
              ))}
            </Select>
            <span>sem uso</span>
          </div>
        )}
        {owner && hasPassword && (
          <p class="vm-settings-note">
            Se você esquecer a senha do dono, ela não pode ser recuperada: a saída é restaurar um backup feito antes.
          </p>
        )}
      </CardContent>
    </Card>
  );
}

function MembersPasswordsCard() {
  const status = session.value!;
  const owner = family.value?.members.find((m) => m.role === 'owner');
  const others = status.members.filter((m) => m.userId !== owner?.userId && m.role !== 'owner');
  const [open, setOpen] = useState<string | undefined>(undefined);
  const [temporary, setTemporary] = useState('');
  const [done, setDone] = useState<string | undefined>(undefined);
  const action = useAction();
  if (!isOwner.value || others.length === 0) return null;

  const save = async (userId: string, name: string) => {
    setDone(undefined);
    if (temporary.length < 4) return action.fail('A senha provisória precisa ter pelo menos 4 caracteres.');
    if (await action.run(() => resetMemberPassword(userId, temporary))) {
      setOpen(undefined);
      setTemporary('');
      setDone(`Senha provisória de ${name} criada. No primeiro acesso, ${name} escolhe uma senha própria.`);
    }
  };

  return (
    <Card {...familyOnly}>
      <CardHeader>
        <CardTitle>
          <Users size={18} aria-hidden="true" /> Senhas dos membros
        </CardTitle>
        <CardDescription>
          Crie uma senha provisória para cada pessoa; ela troca no primeiro acesso. Quem esquecer a senha recebe uma
          nova aqui.
          {!status.loginRequired && ' As senhas só passam a ser pedidas depois que você criar a sua.'}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <ul class="vm-settings-plain-list" aria-label="Membros">
          {others.map((member) => {
            const state = !member.hasPassword
              ? 'sem senha'
              : member.lastLoginAt
                ? `entrou por último em ${localStampText(member.lastLoginAt)}`
                : 'tem senha, ainda não entrou';
            return (
              <li key={member.userId} class="vm-settings-list" style={{ padding: '10px 12px', gap: '8px' }}>
                <div class="vm-settings-person">
                  <span class="vm-settings-person-name">
                    <span>{member.name}</span>
                    <span class="vm-settings-person-note">{state}</span>
                  </span>
                  <Button
                    variant="outline"
                    size="sm"
                    onClick={() => {
                      action.clear();
                      setTemporary('');
                      setOpen(member.userId);
                    }}
                  >
                    {member.hasPassword ? 'Nova senha' : 'Criar senha'}
                  </Button>
                </div>
                {open === member.userId && (
                  <OpenedForm
                    class="vm-settings-row"
                    onSubmit={(event) => {
                      event.preventDefault();
                      void save(member.userId, member.name);
                    }}
                  >
                    <div class="vm-field">
                      <Label for={`vm-temporary-${member.userId}`}>Senha provisória de {member.name}</Label>
                      <Input
                        id={`vm-temporary-${member.userId}`}
                        type="password"
                        maxLength={128}
                        autoComplete="new-password"
                        autoFocus
                        value={temporary}
                        onInput={(e) => setTemporary(e.currentTarget.value)}
                      />
                    </div>
                    <Button type="submit" disabled={action.busy}>
                      Salvar
                    </Button>
                    <Button variant="ghost" onClick={() => setOpen(undefined)}>
                      Cancelar
                    </Button>
                  </OpenedForm>
                )}
              </li>
            );
          })}
        </ul>
        {done && (
          <p class="vm-settings-status" role="status">
            {done}
          </p>
        )}
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

function PrivacyCard() {
  const on = privacy.value;
  return (
    <Card>
      <CardHeader>
        <CardTitle>
          <EyeOff size={18} aria-hidden="true" /> Modo privacidade
        </CardTitle>
        <CardDescription>
          Esconde os valores da tela (para usar o app com alguém do lado). Também dá para ligar e desligar pelo ícone de
          olho na barra de cima.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div>
          <Button variant={on ? 'default' : 'outline'} aria-pressed={on} onClick={togglePrivacy}>
            {on ? 'Mostrar os valores' : 'Esconder os valores'}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function RemindersCard() {
  const prefs = preferences.value;
  const action = useAction();
  const [alerts, setAlerts] = useState(readStored(STORAGE_KEYS.spendingAlerts) !== '0');
  return (
    <Card>
      <CardHeader>
        <CardTitle>
          <BellRing size={18} aria-hidden="true" /> Lembretes de vencimento
        </CardTitle>
        <CardDescription>
          Ao abrir o app, uma notificação do sistema avisa o que vence nos próximos dias: faturas, contas previstas e
          parcelas de dívida (uma vez por dia).
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div class="vm-settings-inline">
          <CheckRow
            checked={prefs.reminders}
            disabled={action.busy}
            onChange={(enabled) => void action.run(() => setReminders(enabled, prefs.reminderDays))}
            title="Lembrar"
          />
          <span>com</span>
          <Select
            aria-label="Antecedência do lembrete"
            value={String(prefs.reminderDays)}
            disabled={!prefs.reminders || action.busy}
            onChange={(e) => {
              const days = Number(e.currentTarget.value);
              void action.run(() => setReminders(prefs.reminders, days));
            }}
          >
            {REMINDER_DAYS.map((days) => (
              <option key={days} value={String(days)}>
                {reminderLabel(days)}
              </option>
            ))}
          </Select>
        </div>
        <ErrorLine text={action.error} />
        <hr class="vm-settings-rule" />
        <CheckRow
          checked={alerts}
          onChange={(enabled) => {
            setAlerts(enabled);
            writeStored(STORAGE_KEYS.spendingAlerts, enabled ? '1' : '0');
          }}
          title="Avisar gastos fora do padrão"
        >
          <span class="vm-settings-feature-line">
            Quando uma categoria passa do normal dela (a mediana dos últimos meses com gasto) em mais de 30% e R$ 50:
            aparece no painel e vem uma notificação, uma vez por categoria por mês.
          </span>
        </CheckRow>
      </CardContent>
    </Card>
  );
}

export function SecurityPage() {
  if (!session.value) return null;
  return (
    <>
      <BackToSettings />
      <Page title="Segurança e lembretes">
        <SettingsColumn>
          <PasswordCard />
          <MembersPasswordsCard />
          <PrivacyCard />
          <RemindersCard />
        </SettingsColumn>
      </Page>
    </>
  );
}

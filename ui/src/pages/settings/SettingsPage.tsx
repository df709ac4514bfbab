// "Configurações": the family, the app and links to the other settings pages, one column of cards.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import {
  ArrowUpDown,
  ChevronRight,
  DatabaseBackup,
  Hash,
  History,
  Monitor,
  Moon,
  ShieldCheck,
  Sun,
  Tags,
  UserPlus,
  WandSparkles,
} from 'lucide-preact';
import { settingsCommands } from '../../api/settings';
import type { Theme, UsageMode } from '../../api/types';
import { Button, ButtonLink } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Label } from '../../components/Field';
import { Page } from '../../components/Page';
import { SELECTABLE, familyOnly, ownerOnly } from '../../components/markers';
import { UsageChooser } from '../../gates/UsageChooser';
import { useAction } from '../../lib/action';
import { href } from '../../lib/router';
import { addMember, family, renameFamily } from '../../stores/family';
import { familyUse, preferences, setTheme, setUsageMode } from '../../stores/preferences';
import { isOwner } from '../../stores/session';
import { systemStatus } from '../../stores/system';
import { MemberRow } from './MemberRow';
import { OnlineFeatures } from './OnlineFeatures';
import { attachmentUsageText } from './format';
import { SettingsColumn } from './shared';

function UsageCard() {
  const action = useAction();
  const mode: UsageMode = preferences.value.usageMode ?? 'family';
  return (
    <Card {...ownerOnly}>
      <CardHeader>
        <CardTitle>Uso do app</CardTitle>
        <CardDescription>
          Sozinho ou com a família. Nos seus dados nada muda: no uso pessoal, só somem os membros, o responsável e a
          divisão.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <UsageChooser
          value={mode}
          disabled={action.busy}
          onChange={(chosen) => void action.run(() => setUsageMode(chosen))}
        />
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

function FamilyNameForm({ current }: { current: string }) {
  const [name, setName] = useState(current);
  const action = useAction();
  useEffect(() => setName(current), [current]);
  const changed = name.trim() !== current;
  return (
    <form
      class="vm-settings-row"
      {...ownerOnly}
      onSubmit={(event) => {
        event.preventDefault();
        if (changed) void action.run(() => renameFamily(name));
      }}
    >
      <div class="vm-field">
        <Label for="vm-family-name">Nome da família</Label>
        <Input id="vm-family-name" maxLength={60} value={name} onInput={(e) => setName(e.currentTarget.value)} />
      </div>
      <Button type="submit" variant="outline" disabled={!changed || action.busy}>
        Salvar
      </Button>
      <div style={{ flexBasis: '100%' }}>
        <ErrorLine text={action.error} />
      </div>
    </form>
  );
}

function AddMemberForm() {
  const [name, setName] = useState('');
  const action = useAction();
  return (
    <form
      class="vm-settings-row"
      {...ownerOnly}
      onSubmit={async (event) => {
        event.preventDefault();
        if (await action.run(() => addMember(name))) setName('');
      }}
    >
      <div class="vm-field">
        <Label for="vm-new-member">Adicionar pessoa</Label>
        <Input
          id="vm-new-member"
          placeholder="Nome"
          maxLength={60}
          value={name}
          onInput={(e) => setName(e.currentTarget.value)}
        />
      </div>
      <Button type="submit" disabled={action.busy}>
        <UserPlus size={16} aria-hidden="true" /> Adicionar
      </Button>
      <div style={{ flexBasis: '100%' }}>
        <ErrorLine text={action.error} />
      </div>
    </form>
  );
}

const THEMES: { theme: Theme; label: string; icon: typeof Sun }[] = [
  { theme: 'system', label: 'Igual ao sistema', icon: Monitor },
  { theme: 'light', label: 'Claro', icon: Sun },
  { theme: 'dark', label: 'Escuro', icon: Moon },
];

function ThemeChooser() {
  const action = useAction();
  const current = preferences.value.theme;
  return (
    <>
      <div class="vm-settings-themes" role="radiogroup" aria-label="Tema">
        {THEMES.map(({ theme, label, icon: Icon }) => (
          <button
            key={theme}
            type="button"
            role="radio"
            aria-checked={current === theme}
            class={current === theme ? 'vm-settings-theme vm-chosen' : 'vm-settings-theme'}
            onClick={() => void action.run(() => setTheme(theme))}
          >
            <Icon size={16} aria-hidden="true" /> {label}
          </button>
        ))}
      </div>
      <ErrorLine text={action.error} />
    </>
  );
}

function SettingsLink({ to, icon: Icon, children }: { to: string; icon: typeof Sun; children: string }) {
  return (
    <ButtonLink variant="outline" href={href(to)}>
      <Icon size={16} aria-hidden="true" /> {children} <ChevronRight size={14} aria-hidden="true" />
    </ButtonLink>
  );
}

function LinkCard({
  title,
  text,
  marks,
  children,
}: {
  title: string;
  text: string;
  marks?: Record<string, string>;
  children: ComponentChildren;
}) {
  return (
    <Card {...marks}>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>{text}</CardDescription>
      </CardHeader>
      <CardContent>
        <div class="vm-settings-links">{children}</div>
      </CardContent>
    </Card>
  );
}

function About() {
  const status = systemStatus.value!;
  const [usage, setUsage] = useState<[number, number] | undefined>(undefined);
  useEffect(() => {
    let live = true;
    settingsCommands.attachmentsUsage().then(
      (answer) => live && setUsage(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <dl class="vm-settings-about">
      <dt>Versão</dt>
      <dd>v{status.appVersion}</dd>
      <dt>Banco de dados</dt>
      <dd>versão {status.schemaVersion}</dd>
      <dt>Seus dados ficam em</dt>
      <dd>
        <span class={`${SELECTABLE} vm-settings-path`}>{status.dbPath}</span>
        {status.customLocation && <div class="vm-settings-note">(pasta escolhida por você)</div>}
      </dd>
      <dt>Este computador</dt>
      <dd>{status.machine}</dd>
      <dt>Comprovantes anexados</dt>
      <dd>{attachmentUsageText(usage)}</dd>
    </dl>
  );
}

export function SettingsPage() {
  const current = family.value;
  if (!current || !systemStatus.value) return <Page title="Configurações" />;
  const owner = current.members.find((m) => m.role === 'owner');
  const personal = !familyUse.value;
  return (
    <Page title="Configurações">
      <SettingsColumn>
        <UsageCard />
        {personal && owner && (
          <Card>
            <CardHeader>
              <CardTitle>Você</CardTitle>
              <CardDescription>O nome que aparece no topo e na saudação.</CardDescription>
            </CardHeader>
            <CardContent>
              <ul class="vm-settings-plain-list" aria-label="Seu nome">
                <MemberRow member={owner} />
              </ul>
            </CardContent>
          </Card>
        )}
        <Card {...familyOnly}>
          <CardHeader>
            <CardTitle>Família</CardTitle>
            <CardDescription>As pessoas da casa. Cada lançamento poderá ter um responsável.</CardDescription>
          </CardHeader>
          <CardContent>
            <FamilyNameForm current={current.name} />
            <ul class="vm-settings-plain-list" aria-label="Membros da família">
              {current.members.map((member) => (
                <MemberRow key={member.userId} member={member} />
              ))}
            </ul>
            <AddMemberForm />
          </CardContent>
        </Card>
        <LinkCard title="Categorias" text="Como as receitas e despesas são classificadas.">
          <SettingsLink to="/configuracoes/categorias" icon={Tags}>
            Gerenciar categorias
          </SettingsLink>
          <SettingsLink to="/configuracoes/regras" icon={WandSparkles}>
            Regras de categorização
          </SettingsLink>
          <SettingsLink to="/configuracoes/tags" icon={Hash}>
            Tags
          </SettingsLink>
        </LinkCard>
        <LinkCard
          title="Segurança e lembretes"
          text="Senhas para entrar no app, modo privacidade e avisos de vencimento."
        >
          <SettingsLink to="/configuracoes/seguranca" icon={ShieldCheck}>
            Segurança e lembretes
          </SettingsLink>
        </LinkCard>
        {isOwner.value && (
          <LinkCard
            title="Histórico de alterações"
            text="O que foi criado, alterado ou excluído, quando e por quem, com o antes e o depois."
          >
            <SettingsLink to="/configuracoes/historico" icon={History}>
              Ver o histórico
            </SettingsLink>
          </LinkCard>
        )}
        <LinkCard
          title="Backup e pasta dos dados"
          text="Cópias (também criptografadas), backup automático ao fechar, restauração e uso em dois computadores."
          marks={ownerOnly}
        >
          <SettingsLink to="/configuracoes/backup" icon={DatabaseBackup}>
            Backup e restauração
          </SettingsLink>
        </LinkCard>
        <LinkCard
          title="Importar e exportar"
          text="Trazer o extrato do banco (CSV ou OFX) e levar os lançamentos para o Excel."
        >
          <SettingsLink to="/configuracoes/dados" icon={ArrowUpDown}>
            Importar e exportar
          </SettingsLink>
        </LinkCard>
        <Card {...ownerOnly}>
          <CardHeader>
            <CardTitle>Funções online</CardTitle>
            <CardDescription>
              Opcionais e desligadas por padrão: o app funciona inteiro sem internet. Sem conexão, usa os últimos dados
              guardados.
            </CardDescription>
          </CardHeader>
          <CardContent>{isOwner.value && <OnlineFeatures />}</CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Aparência</CardTitle>
          </CardHeader>
          <CardContent>
            <ThemeChooser />
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Sobre</CardTitle>
          </CardHeader>
          <CardContent>
            <About />
          </CardContent>
        </Card>
      </SettingsColumn>
    </Page>
  );
}

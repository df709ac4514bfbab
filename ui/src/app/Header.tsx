// The header across the top: the menu button, the lockup, the search, the privacy and lock
// buttons, and the chip of the person using the app.
import { Eye, EyeOff, LoaderCircle, Lock, Menu } from 'lucide-preact';
import { Lockup } from '../components/Brand';
import { Button } from '../components/Button';
import { frameMark } from '../components/markers';
import { personChip } from '../lib/person';
import { href } from '../lib/router';
import { errorText, initials } from '../lib/text';
import { narrowWindow } from '../lib/viewport';
import { waiting } from '../lib/waiting';
import { family } from '../stores/family';
import { mobileMenuOpen, setMobileMenuOpen, sidebarCollapsed, toggleSidebar } from '../stores/layout';
import { familyUse, preferences } from '../stores/preferences';
import { lock, privacy, togglePrivacy } from '../stores/privacy';
import { session } from '../stores/session';
import { GlobalSearch } from './GlobalSearch';

function MenuButton() {
  const narrow = narrowWindow.value;
  const collapsed = sidebarCollapsed.value;
  const label = narrow || collapsed ? 'Abrir o menu' : 'Recolher o menu';
  const expanded = narrow ? mobileMenuOpen.value : !collapsed;
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={label}
      title={label}
      aria-expanded={expanded}
      onClick={() => (narrow ? setMobileMenuOpen(true) : toggleSidebar())}
    >
      <Menu size={20} aria-hidden="true" />
    </Button>
  );
}

function PrivacyButton() {
  const on = privacy.value;
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-pressed={on}
      aria-label={on ? 'Mostrar os valores' : 'Esconder os valores (modo privacidade)'}
      title={on ? 'Mostrar os valores' : 'Esconder os valores'}
      onClick={togglePrivacy}
    >
      {on ? <EyeOff size={18} aria-hidden="true" /> : <Eye size={18} aria-hidden="true" />}
    </Button>
  );
}

function LockButton() {
  if (!session.value?.loginRequired) return null;
  const label = familyUse.value ? 'Sair (trocar de pessoa)' : 'Bloquear o app';
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={label}
      title={label}
      onClick={() => void lock().catch((err) => console.error('[bloqueio] falha ao sair:', errorText(err)))}
    >
      <Lock size={18} aria-hidden="true" />
    </Button>
  );
}

// Shown while a command takes long to answer: the window still answers, the data is on its way.
function WaitingMark() {
  if (!waiting.value) return null;
  return (
    <span class="vm-waiting" role="status" title="Um pedido ainda está sendo atendido; a janela continua respondendo.">
      <LoaderCircle size={16} class="vm-spin" aria-hidden="true" />
      <span class="vm-waiting-text">Aguardando resposta…</span>
    </span>
  );
}

function PersonChip() {
  const chip = personChip(preferences.value.usageMode, session.value, family.value);
  return (
    <a class="vm-person" href={href('/configuracoes')} title={chip.title}>
      <span class="vm-badge vm-person-badge" aria-hidden="true">
        {chip.name ? initials(chip.name) : ''}
      </span>
      {chip.name && <span class="vm-person-name">{chip.name}</span>}
    </a>
  );
}

export function Header() {
  return (
    <header class="vm-header" {...frameMark}>
      <div class="vm-header-start">
        <MenuButton />
        <span class="vm-header-brand">
          <Lockup size="md" />
        </span>
      </div>
      <div class="vm-header-search">
        <GlobalSearch />
      </div>
      <div class="vm-header-end">
        <WaitingMark />
        <PrivacyButton />
        <LockButton />
        <PersonChip />
      </div>
    </header>
  );
}

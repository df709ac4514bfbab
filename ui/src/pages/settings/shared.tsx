// Pieces shared by the settings pages: the way back to the hub, the page column and tick boxes.
import type { ComponentChildren } from 'preact';
import { ChevronLeft } from 'lucide-preact';
import { href } from '../../lib/router';
import './settings.css';

/** " Configurações": back to the settings hub. */
export function BackToSettings() {
  return (
    <a class="vm-back-link" href={href('/configuracoes')}>
      <ChevronLeft size={14} aria-hidden="true" /> Configurações
    </a>
  );
}

/** The column of cards of a settings page. */
export function SettingsColumn({ wide, children }: { wide?: boolean; children: ComponentChildren }) {
  return <div class={wide ? 'vm-settings vm-settings-wide' : 'vm-settings'}>{children}</div>;
}

export function CheckRow({
  checked,
  disabled,
  onChange,
  title,
  children,
}: {
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
  title: ComponentChildren;
  children?: ComponentChildren;
}) {
  return (
    <label class="vm-settings-check">
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange((event.currentTarget as HTMLInputElement).checked)}
      />
      <span class="vm-settings-check-text">
        <span class="vm-settings-check-title">{title}</span>
        {children}
      </span>
    </label>
  );
}

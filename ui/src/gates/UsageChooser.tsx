import { User, Users } from 'lucide-preact';
import type { UsageMode } from '../api/types';

const OPTIONS: { mode: UsageMode; icon: typeof User; title: string; text: string }[] = [
  {
    mode: 'personal',
    icon: User,
    title: 'Só eu',
    text: 'Minhas contas, cartões e metas. Sem membros nem divisão de despesas.',
  },
  {
    mode: 'family',
    icon: Users,
    title: 'Com a família',
    text: 'Cada pessoa da casa como membro: responsável pelos lançamentos, divisão de despesas e acesso de cada um.',
  },
];

/** How the app is used: two options side by side, as a radio group. */
export function UsageChooser({ value, onChange, disabled }: {
  value: UsageMode | null;
  onChange: (mode: UsageMode) => void;
  disabled?: boolean;
}) {
  return (
    <div class="vm-usage" role="radiogroup" aria-label="Uso do app">
      {OPTIONS.map(({ mode, icon: Icon, title, text }) => (
        <button
          key={mode}
          type="button"
          role="radio"
          aria-checked={value === mode}
          class={value === mode ? 'vm-usage-option vm-chosen' : 'vm-usage-option'}
          disabled={disabled}
          onClick={() => onChange(mode)}
        >
          <Icon size={22} />
          <span class="vm-usage-title">{title}</span>
          <span class="vm-usage-text">{text}</span>
        </button>
      ))}
    </div>
  );
}

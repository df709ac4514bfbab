import type { JSX } from 'preact';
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

/**
 * How the app is used: two options side by side, as one radio group: one Tab stop (the chosen
 * option, or the first), and the arrow keys move to the other option and choose it.
 */
export function UsageChooser({ value, onChange, disabled }: {
  value: UsageMode | null;
  onChange: (mode: UsageMode) => void;
  disabled?: boolean;
}) {
  const stop = OPTIONS.some((o) => o.mode === value) ? value : OPTIONS[0].mode;
  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLButtonElement>, index: number) => {
    const step = ['ArrowRight', 'ArrowDown'].includes(event.key) ? 1 : ['ArrowLeft', 'ArrowUp'].includes(event.key) ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = (index + step + OPTIONS.length) % OPTIONS.length;
    const buttons = event.currentTarget.parentElement?.querySelectorAll<HTMLButtonElement>('[role="radio"]');
    buttons?.[next]?.focus();
    onChange(OPTIONS[next].mode);
  };
  return (
    <div class="vm-usage" role="radiogroup" aria-label="Uso do app">
      {OPTIONS.map(({ mode, icon: Icon, title, text }, index) => (
        <button
          key={mode}
          type="button"
          role="radio"
          aria-checked={value === mode}
          tabIndex={mode === stop ? 0 : -1}
          class={value === mode ? 'vm-usage-option vm-chosen' : 'vm-usage-option'}
          disabled={disabled}
          onClick={() => onChange(mode)}
          onKeyDown={(event) => onKeyDown(event, index)}
        >
          <Icon size={22} />
          <span class="vm-usage-title">{title}</span>
          <span class="vm-usage-text">{text}</span>
        </button>
      ))}
    </div>
  );
}

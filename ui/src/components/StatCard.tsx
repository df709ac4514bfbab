import type { ComponentChildren, ComponentType } from 'preact';

export type StatTone = 'brand' | 'income' | 'expense' | 'neutral';

interface StatCardProps {
  icon: ComponentType<{ size?: number | string }>;
  tone?: StatTone;
  label: string;
  value: ComponentChildren;
  hint?: ComponentChildren;
  chart?: ComponentChildren;
  /** Makes the whole card a link. */
  href?: string;
}

export function StatCard({ icon: Icon, tone = 'brand', label, value, hint, chart, href }: StatCardProps) {
  const body = (
    <>
      <div class="vm-stat-top">
        <span class={`vm-stat-icon vm-tone-${tone}`}>
          <Icon size={18} />
        </span>
        <span class="vm-stat-label">{label}</span>
      </div>
      <div class="vm-stat-value">{value}</div>
      {hint && <div class="vm-stat-hint">{hint}</div>}
      {chart && <div class="vm-stat-chart">{chart}</div>}
    </>
  );
  if (href) {
    return (
      <a class="vm-card vm-stat vm-stat-link" href={href}>
        {body}
      </a>
    );
  }
  return <div class="vm-card vm-stat">{body}</div>;
}

import type { ComponentChildren } from 'preact';

export type NoticeTone = 'warning' | 'expense' | 'income';

/** A bordered, tinted panel; `alert` for something overdue, else a status. */
export function Notice({ tone, alert = false, children }: { tone: NoticeTone; alert?: boolean; children: ComponentChildren }) {
  return (
    <div class={`vm-notice vm-notice-${tone}`} role={alert ? 'alert' : 'status'}>
      {children}
    </div>
  );
}

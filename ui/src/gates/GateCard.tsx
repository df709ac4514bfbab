import type { ComponentChildren } from 'preact';
import { Card } from '../components/Card';
import { Lockup } from '../components/Brand';

/** A gate screen: one card centred in the empty window, headed by the lockup or an icon. */
export function GateCard({ brand = false, icon, wide = false, children }: {
  brand?: boolean;
  icon?: ComponentChildren;
  wide?: boolean;
  children: ComponentChildren;
}) {
  return (
    <div class="vm-gate">
      <Card class={wide ? 'vm-gate-card vm-gate-card-wide' : 'vm-gate-card'}>
        {brand && (
          <div class="vm-gate-brand">
            <Lockup size="lg" />
          </div>
        )}
        {icon && <div class="vm-gate-icon">{icon}</div>}
        {children}
      </Card>
    </div>
  );
}

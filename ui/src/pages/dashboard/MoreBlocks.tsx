// The dashboard's blocks that read on their own: the alerts (notices that load themselves), the
// subscriptions and the projects (read only while their block is shown) and the balance forecast.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Bell, FolderKanban, Repeat } from 'lucide-preact';
import type { SubscriptionsOverview } from '../../api/planning';
import type { ProjectSummary } from '../../api/projects';
import { ForecastCard } from '../../components/forecast/ForecastCard';
import { Money } from '../../components/Money';
import { Notices } from '../../components/notices/Notices';
import { ProgressRing } from '../../components/charts';
import { formatMoney } from '../../lib/format';
import { BlockCard, Shown, SkeletonLines } from './BlockCard';
import type { Read } from './reads';

/**
 * The notices stacked; `onContent` tells whether any of them shows something, since each decides
 * on its own after its read.
 */
export function AlertsBlock({ onContent, onSettled }: { onContent: (shown: boolean) => void; onSettled: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const box = ref.current;
    if (!box) return;
    const check = () => {
      const now = (box.textContent ?? '').trim() !== '';
      setShown(now);
      onContent(now);
    };
    check();
    const observer = new MutationObserver(check);
    observer.observe(box, { childList: true, subtree: true, characterData: true });
    return () => observer.disconnect();
  }, []);
  return (
    <BlockCard icon={Bell} title="Alertas">
      <div ref={ref} class={shown ? 'vm-dash-alerts' : 'vm-dash-alerts vm-dash-alerts-empty'}>
        <Notices onSettled={onSettled} />
      </div>
      {!shown && <p class="vm-muted vm-dash-empty">Nenhum alerta agora.</p>}
    </BlockCard>
  );
}

const SUBSCRIPTIONS_SHOWN = 5;

export function SubscriptionsBlock({ read }: { read: Read<SubscriptionsOverview> }) {
  return (
    <BlockCard icon={Repeat} title="Assinaturas" more="/lancamentos/assinaturas">
      <Shown read={read} quietError skeleton={<SkeletonLines count={4} />}>
        {(o) => {
          const rows = [
            ...o.known.map((k) => ({ key: `k:${k.recurringId}`, description: k.description, amount: k.monthlyAmount })),
            ...o.detected.map((d) => ({ key: `d:${d.key}`, description: d.description, amount: d.lastAmount })),
          ]
            .sort((a, b) => b.amount - a.amount)
            .slice(0, SUBSCRIPTIONS_SHOWN);
          return (
            <>
              <p class="vm-dash-total">
                <Money value={o.monthlyTotal} class="vm-dash-big" />
                <span class="vm-muted"> por mês</span>
              </p>
              <ul class="vm-dash-list vm-dash-plain-rows">
                {rows.map((r) => (
                  <li key={r.key}>
                    <span class="vm-ellipsis">{r.description}</span>
                    <Money value={r.amount} />
                  </li>
                ))}
              </ul>
            </>
          );
        }}
      </Shown>
    </BlockCard>
  );
}

const PROJECTS_SHOWN = 4;

export function ProjectsBlock({ read }: { read: Read<ProjectSummary[]> }) {
  return (
    <BlockCard icon={FolderKanban} title="Projetos ativos" more="/projetos">
      <Shown read={read} quietError skeleton={<SkeletonLines count={4} />}>
        {(all) => {
          const active = all.filter((p) => p.active);
          if (active.length === 0) return <p class="vm-muted vm-dash-empty">Nenhum projeto ativo.</p>;
          return (
            <ul class="vm-dash-list vm-dash-rings">
              {active.slice(0, PROJECTS_SHOWN).map((p) => (
                <li key={p.id}>
                  <ProgressRing
                    percent={(p.usedBp ?? 0) / 100}
                    size={40}
                    tone={p.remaining !== null && p.remaining < 0 ? 'expense' : 'primary'}
                  >
                    {p.usedBp === null ? '—' : `${Math.round(p.usedBp / 100)}%`}
                  </ProgressRing>
                  <span class="vm-dash-ring-text">
                    <span class="vm-ellipsis vm-dash-ring-name">{p.name}</span>
                    <span class="vm-muted">
                      <span class="vm-money">{formatMoney(p.spent)}</span>
                      {p.budget !== null && (
                        <>
                          {' '}
                          de <span class="vm-money">{formatMoney(p.budget)}</span>
                        </>
                      )}
                    </span>
                  </span>
                </li>
              ))}
            </ul>
          );
        }}
      </Shown>
    </BlockCard>
  );
}

/** The balance forecast card, with its link to the recurring page. */
export function ForecastBlock({ version }: { version: number }) {
  return <ForecastCard version={version} showLink />;
}

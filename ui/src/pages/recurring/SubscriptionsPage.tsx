// "/lancamentos/assinaturas": what the family pays every month for subscriptions — the monthly
// expense rules and the repeated charges found in the history without a rule — per month and per
// year. A found charge becomes a rule with one click, or is set aside as not a subscription.
import { useEffect, useState } from 'preact/hooks';
import { Ban, CalendarRange, ChevronLeft, Plus, Repeat, Search, Sparkles } from 'lucide-preact';
import { type DetectedSubscription, type SubscriptionsOverview, planningCommands } from '../../api/planning';
import { recurringCommands } from '../../api/recurring';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { Skeleton } from '../../components/Skeleton';
import { StatCard } from '../../components/StatCard';
import { useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { href } from '../../lib/router';
import { errorText } from '../../lib/text';
import { createdNotice, detectedLine, subscriptionRule } from './subscriptions';
import './recurring.css';

export function SubscriptionsPage() {
  const [overview, setOverview] = useState<SubscriptionsOverview | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const action = useAction();

  useEffect(() => {
    planningCommands.subscriptions(today()).then(setOverview, (err) => setFailure(errorText(err)));
  }, []);

  function ignore(d: DetectedSubscription) {
    setNotice(null);
    action.run(async () => setOverview(await planningCommands.ignoreSubscription(d.key, today())));
  }

  function create(d: DetectedSubscription) {
    setNotice(null);
    const rule = subscriptionRule(d);
    if ('error' in rule) {
      action.fail(rule.error);
      return;
    }
    action.run(async () => {
      await recurringCommands.create(rule.input);
      setNotice(createdNotice(rule.input));
      setOverview(await planningCommands.subscriptions(today()));
    });
  }

  return (
    <>
    <a class="vm-back-link" href={href('/lancamentos/recorrentes')}>
      <ChevronLeft size={14} aria-hidden="true" /> Recorrentes
    </a>
    <Page
      title="Assinaturas"
      description="Streaming, academia, apps, planos: o que se repete todo mês e quanto isso pesa no ano."
    >
      <ErrorLine text={failure} />
      {!overview && !failure && <Skeleton class="vm-subs-skeleton" height="160px" />}
      {overview && (
        <>
          <div class="vm-subs-stats">
            <StatCard
              icon={Repeat}
              label="Por mês"
              value={<Money value={overview.monthlyTotal} />}
              hint="Recorrências + detectadas"
            />
            <StatCard
              icon={CalendarRange}
              tone="expense"
              label="Por ano"
              value={<Money value={overview.yearlyTotal} />}
              hint="O mês × 12"
            />
          </div>
          {notice && (
            <p class="vm-subs-notice" role="status">
              {notice}
            </p>
          )}
          <ErrorLine text={action.error} />
          <Card>
            <CardHeader>
              <CardTitle class="vm-recurring-title">
                <Search size={18} aria-hidden="true" /> Encontradas no histórico
              </CardTitle>
              <CardDescription>
                Despesas sem recorrência que apareceram em 3 meses seguidos ou mais, com valor parecido. Crie a
                recorrência para elas entrarem na previsão — ou marque que não é assinatura.
              </CardDescription>
            </CardHeader>
            <CardContent>
              {overview.detected.length === 0 ? (
                <p class="vm-muted">Nada novo por aqui.</p>
              ) : (
                <ul class="vm-rec-list" aria-label="Encontradas no histórico">
                  {overview.detected.map((d) => (
                    <li key={d.key} class="vm-rec-row">
                      <div class="vm-rec-main">
                        <p class="vm-rec-name">
                          <span>{d.description}</span>
                          {d.increaseBp !== null && (
                            <span
                              class="vm-status vm-status-rise"
                              title={d.previousAmount !== null ? `Antes: ${formatMoney(d.previousAmount)}` : undefined}
                            >
                              subiu {formatPercentBp(d.increaseBp)}
                            </span>
                          )}
                        </p>
                        <p class="vm-rec-line vm-muted">{detectedLine(d)}</p>
                      </div>
                      <div class="vm-rec-side">
                        <Money value={d.lastAmount} class="vm-rec-amount" />
                        <div class="vm-rec-actions">
                          <Button size="sm" variant="outline" disabled={action.busy} onClick={() => create(d)}>
                            <Plus size={15} aria-hidden="true" /> Criar recorrência
                          </Button>
                          <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => ignore(d)}>
                            <Ban size={15} aria-hidden="true" /> Não é assinatura
                          </Button>
                        </div>
                      </div>
                    </li>
                  ))}
                </ul>
              )}
            </CardContent>
          </Card>
          <Card>
            <CardHeader>
              <CardTitle class="vm-recurring-title">
                <Sparkles size={18} aria-hidden="true" /> Recorrências mensais
              </CardTitle>
              <CardDescription>As despesas que já se repetem sozinhas (gerenciadas em Recorrentes).</CardDescription>
            </CardHeader>
            <CardContent>
              {overview.known.length === 0 ? (
                <p class="vm-muted">Nenhuma despesa mensal recorrente.</p>
              ) : (
                <ul class="vm-rec-list" aria-label="Recorrências mensais">
                  {overview.known.map((k) => (
                    <li key={k.recurringId} class="vm-rec-row">
                      <p class="vm-rec-main">
                        <span class="vm-rec-known">
                          {k.description}
                          {k.sourceName && <span class="vm-muted"> · {k.sourceName}</span>}
                        </span>
                      </p>
                      <Money value={k.monthlyAmount} class="vm-rec-amount" />
                    </li>
                  ))}
                </ul>
              )}
            </CardContent>
          </Card>
        </>
      )}
    </Page>
    </>
  );
}

// "/metas": the family's savings goals with their progress, what to save per month, deposits and
// withdrawals (optionally with the real transfer between accounts), history, archive and delete.
import { useEffect, useState } from 'preact/hooks';
import { Archive, PiggyBank, Plus, Target } from 'lucide-preact';
import type { GoalView } from '../../api/goals';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { MONEY } from '../../components/markers';
import { formatMoney } from '../../lib/format';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import { family } from '../../stores/family';
import * as goals from '../../stores/goals';
import { GoalForm } from './GoalForm';
import { GoalRow } from './GoalRow';
import { newGoalDraft } from './goalDraft';
import './goals.css';

export function GoalsPage() {
  const [failure, setFailure] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [creating, setCreating] = useState(false);
  useEffect(() => {
    Promise.all([goals.load(), accounts.load()]).then(
      () => setLoaded(true),
      (err) => setFailure(errorText(err)),
    );
  }, []);

  const overview = goals.overview.value;
  if (failure) {
    return (
      <Page title="Metas">
        <ErrorLine text={failure} />
      </Page>
    );
  }
  if (!loaded || !overview) {
    return (
      <Page title="Metas">
        <Loader />
      </Page>
    );
  }

  const members = family.value?.members ?? [];
  const activeAccounts = (accounts.overview.value?.accounts ?? []).filter((a) => a.active);
  const row = (g: GoalView) => <GoalRow key={g.id} goal={g} members={members} accounts={activeAccounts} />;
  const active = overview.goals.filter((g) => g.active);
  const archived = overview.goals.filter((g) => !g.active);

  return (
    <Page title="Metas">
      <p class="vm-goals-note">
        As metas são acompanhadas à parte: o valor guardado não entra no patrimônio. No aporte e na retirada, dá para lançar
        junto a transferência de verdade entre suas contas.
      </p>

      <Card>
        <CardHeader>
          <CardTitle class="vm-title-icon">
            <PiggyBank size={18} aria-hidden="true" /> Guardado nas metas ativas
          </CardTitle>
        </CardHeader>
        <CardContent>
          <p class="vm-goals-total">
            <Money value={overview.activeSaved} />
          </p>
          <p class="vm-hint">
            de <span class={MONEY}>{formatMoney(overview.activeTarget)}</span> somando os alvos.
          </p>
        </CardContent>
      </Card>

      <Card>
        <CardHeader class="vm-card-header-row">
          <CardTitle class="vm-title-icon">
            <Target size={18} aria-hidden="true" /> Metas ativas
          </CardTitle>
          {!creating && (
            <Button size="sm" onClick={() => setCreating(true)}>
              <Plus size={16} aria-hidden="true" /> Nova meta
            </Button>
          )}
        </CardHeader>
        <CardContent>
          {creating && (
            <GoalForm
              idPrefix="meta-nova"
              initial={newGoalDraft()}
              submitLabel="Criar meta"
              members={members}
              accounts={activeAccounts}
              onSubmit={(input) => goals.create(input)}
              onClose={() => setCreating(false)}
            />
          )}
          {active.length > 0 ? (
            <ul class="vm-goal-list" aria-label="Metas ativas">
              {active.map(row)}
            </ul>
          ) : (
            !creating && <p class="vm-muted">Nenhuma meta ativa. Cadastre a primeira.</p>
          )}
        </CardContent>
      </Card>

      {archived.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle class="vm-title-icon">
              <Archive size={18} aria-hidden="true" /> Arquivadas
            </CardTitle>
            <CardDescription>Não entram nos totais nem recebem aportes. O histórico continua guardado.</CardDescription>
          </CardHeader>
          <CardContent>
            <ul class="vm-goal-list" aria-label="Arquivadas">
              {archived.map(row)}
            </ul>
          </CardContent>
        </Card>
      )}
    </Page>
  );
}

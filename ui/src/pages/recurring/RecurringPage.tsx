// "/lancamentos/recorrentes": the family's recurring rules with their estimated monthly totals,
// what the last generation run did, the rule form with its live preview, and the balance
// forecast. Entering the page runs the generation first, so that the list is up to date.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Plus, Repeat, Sparkles } from 'lucide-preact';
import { ButtonLink, Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { ForecastCard } from '../../components/forecast/ForecastCard';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { formatDate, today } from '../../lib/dates';
import { href } from '../../lib/router';
import { syncSummary } from '../../lib/schedule';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import * as cards from '../../stores/cards';
import { categories, loadCategories } from '../../stores/categories';
import { family } from '../../stores/family';
import * as projects from '../../stores/projects';
import * as recurring from '../../stores/recurring';
import { RuleForm } from './RuleForm';
import { RuleRow } from './RuleRow';
import { newRuleDraft, ruleDraftFrom } from './ruleDraft';
import './recurring.css';

type Open = { kind: 'none' } | { kind: 'new' } | { kind: 'edit'; id: string };

const DESCRIPTION =
  'Salário, aluguel, assinaturas, a poupança do mês: em conta viram previstos até 30 dias antes; no cartão, a compra entra no dia.';

export function RecurringPage() {
  const [ready, setReady] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  const [version, setVersion] = useState(0);
  // The rule list the forecast was last asked for, as text: a list answered again unchanged (the
  // background generation's, after the page's own) asks for nothing.
  const shown = useRef<string | null>(null);

  useEffect(() => {
    Promise.all([recurring.sync(), accounts.load(), cards.load(), loadCategories()]).then(
      () => setReady(true),
      (err) => setFailure(errorText(err)),
    );
    projects.load().catch(() => undefined);
  }, []);

  const list = recurring.overview.value;
  // The forecast reads the rules: it is asked again whenever the list changes after it showed.
  useEffect(() => {
    if (!ready || !list) return;
    const text = JSON.stringify(list);
    if (shown.current !== null && shown.current !== text) setVersion((v) => v + 1);
    shown.current = text;
  }, [ready, list]);

  const head = (body: preact.ComponentChildren) => (
    <Page
      title="Lançamentos recorrentes"
      description={DESCRIPTION}
      actions={
        <ButtonLink variant="outline" size="sm" href={href('/lancamentos/assinaturas')}>
          <Sparkles size={15} aria-hidden="true" /> Assinaturas
        </ButtonLink>
      }
    >
      {body}
    </Page>
  );
  if (failure) return head(<ErrorLine text={failure} />);
  if (!ready || !list) return head(<Loader />);

  const run = recurring.lastSync.value;
  const summary = run ? syncSummary(run, recurring.lastCancelled.value) : null;
  const close = () => setOpen({ kind: 'none' });
  const formProps = {
    accounts: accounts.overview.value?.accounts ?? [],
    cards: cards.overview.value?.cards ?? [],
    categories: categories.value ?? [],
    members: family.value?.members ?? [],
    projects: projects.projects.value ?? [],
  };

  return head(
    <>
      <Card>
        <CardHeader>
          <CardDescription>Total mensal estimado das recorrências ativas (informativo)</CardDescription>
        </CardHeader>
        <CardContent class="vm-recurring-totals">
          <div class="vm-recurring-figures">
            <p>
              Receitas <Money value={list.monthlyIncome} class="vm-income" />
            </p>
            <p>
              Despesas <Money value={-list.monthlyExpense} />
            </p>
            <p>
              Saldo <Money value={list.monthlyNet} signed />
            </p>
          </div>
          <p class="vm-hint">Semanal vira mês × 52 ÷ 12; a cada N dias, × 365 ÷ 12; anual ÷ 12.</p>
        </CardContent>
      </Card>

      {run && (summary || run.skipped.length > 0) && (
        <Card class="vm-recurring-run">
          <CardContent class="vm-recurring-run-body">
            {summary && <p role="status">{summary}</p>}
            {run.skipped.length > 0 && (
              <details>
                <summary>Datas puladas e por quê</summary>
                <ul>
                  {run.skipped.map((s) => (
                    <li key={`${s.recurringId}-${s.date}`}>
                      {formatDate(s.date)} · {s.description}: {s.reason}
                    </li>
                  ))}
                </ul>
              </details>
            )}
          </CardContent>
        </Card>
      )}

      <Card>
        <CardHeader class="vm-recurring-header">
          <CardTitle class="vm-recurring-title">
            <Repeat size={18} aria-hidden="true" /> Recorrências
          </CardTitle>
          {open.kind !== 'new' && (
            <Button size="sm" onClick={() => setOpen({ kind: 'new' })}>
              <Plus size={16} aria-hidden="true" /> Nova recorrência
            </Button>
          )}
        </CardHeader>
        <CardContent>
          {open.kind === 'new' && (
            <RuleForm
              idPrefix="recorrencia-nova"
              initial={newRuleDraft(today())}
              submitLabel="Criar recorrência"
              onSubmit={(input) => recurring.create(input)}
              onClose={close}
              {...formProps}
            />
          )}
          {list.items.length > 0 ? (
            <ul class="vm-rec-list" aria-label="Recorrências">
              {list.items.map((item) =>
                open.kind === 'edit' && open.id === item.id ? (
                  <li key={item.id} class="vm-rec-row vm-rec-row-form">
                    <p class="vm-rec-edit-note">
                      Ao salvar, os previstos futuros ainda não confirmados são refeitos com as regras novas. Os de datas
                      passadas ficam.
                    </p>
                    <RuleForm
                      idPrefix={`recorrencia-${item.id}`}
                      initial={ruleDraftFrom(item)}
                      item={item}
                      submitLabel="Salvar"
                      onSubmit={(input) => recurring.update(item.id, input)}
                      onClose={close}
                      {...formProps}
                    />
                  </li>
                ) : (
                  <RuleRow key={item.id} item={item} onEdit={() => setOpen({ kind: 'edit', id: item.id })} />
                ),
              )}
            </ul>
          ) : (
            open.kind !== 'new' && <p class="vm-muted">Nenhuma recorrência. Cadastre o salário ou o aluguel.</p>
          )}
        </CardContent>
      </Card>

      <ForecastCard version={version} />
    </>,
  );
}

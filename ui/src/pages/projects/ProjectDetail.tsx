// One project opened: what it cost by category (a donut and its list) and the entries linked to it.
import { useEffect, useState } from 'preact/hooks';
import { ArrowLeft } from 'lucide-preact';
import { type ProjectDetail as Detail, projectCommands } from '../../api/projects';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { Donut } from '../../components/charts';
import { MONEY } from '../../components/markers';
import { formatDate } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { errorText } from '../../lib/text';
import { sliceColor } from './projectDraft';

export function ProjectDetail({ id, onClose }: { id: string; onClose: () => void }) {
  const [detail, setDetail] = useState<Detail | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    projectCommands.detail(id).then(
      (answer) => current && setDetail(answer),
      (err) => current && setFailure(errorText(err)),
    );
    return () => {
      current = false;
    };
  }, [id]);

  const back = (
    <Button size="sm" variant="ghost" class="vm-project-back" onClick={onClose}>
      <ArrowLeft size={15} aria-hidden="true" />
      Todos os projetos
    </Button>
  );
  if (failure) {
    return (
      <>
        {back}
        <ErrorLine text={failure} />
      </>
    );
  }
  if (!detail) {
    return (
      <>
        {back}
        <Card>
          <CardContent class="vm-project-skeleton">
            <Skeleton width="14rem" height="20px" />
            <Skeleton width="100%" height="160px" />
          </CardContent>
        </Card>
      </>
    );
  }

  const p = detail.project;
  const slices = detail.byCategory.map((c, i) => ({ key: String(i), name: c.label, value: c.amount, color: sliceColor(i) }));
  return (
    <>
      {back}
      <Card>
        <CardHeader>
          <CardTitle>{p.name}</CardTitle>
          <CardDescription>
            Gasto <span class={MONEY}>{formatMoney(p.spent)}</span>
            {p.budget !== null && (
              <>
                {' de '}
                <span class={MONEY}>{formatMoney(p.budget)}</span> ({formatPercentBp(p.usedBp)})
              </>
            )}
          </CardDescription>
        </CardHeader>
        <CardContent>
          {slices.length === 0 ? (
            <p class="vm-muted">Nenhuma despesa confirmada ainda.</p>
          ) : (
            <div class="vm-project-donut">
              <Donut slices={slices} height={200} centerLabel="Gasto" centerText={formatMoney(p.spent)} />
              <ul class="vm-project-categories" aria-label="Gasto por categoria">
                {slices.map((s) => (
                  <li key={s.key}>
                    <span class="vm-project-dot" style={{ background: s.color }} aria-hidden="true" />
                    <span class="vm-project-category">{s.name}</span>
                    <Money value={s.value} />
                  </li>
                ))}
              </ul>
            </div>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Lançamentos do projeto</CardTitle>
          <CardDescription>Para ligar um lançamento, abra-o em Lançamentos e escolha o projeto (ícone do clipe).</CardDescription>
        </CardHeader>
        <CardContent>
          {detail.transactions.length === 0 ? (
            <p class="vm-muted">Nenhum lançamento ligado ainda.</p>
          ) : (
            <ul class="vm-project-entries" aria-label={`Lançamentos de ${p.name}`}>
              {detail.transactions.map((t) => (
                <li key={t.id}>
                  <span class="vm-muted vm-project-date">{formatDate(t.date)}</span>
                  <span class="vm-project-entry">
                    <span class="vm-project-description">{t.description}</span>
                    <span class="vm-project-line vm-muted">
                      {t.categoryName ?? 'Sem categoria'}
                      {(t.creditCardName ?? t.accountName) && ` · ${t.creditCardName ?? t.accountName}`}
                    </span>
                  </span>
                  {t.status === 'pending' && <span class="vm-project-badge">Previsto</span>}
                  <Money value={t.type === 'income' ? Math.abs(t.amount) : -Math.abs(t.amount)} signed />
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </>
  );
}

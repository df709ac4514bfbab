// One project in the grid: its ring (or a plain disc without budget), name, dates and entries,
// what it cost against its budget, and its actions. Editing and the delete question replace the
// card's view.
import { useState } from 'preact/hooks';
import { Archive, ArchiveRestore, FolderKanban, List, Pencil, Trash2 } from 'lucide-preact';
import type { ProjectSummary } from '../../api/projects';
import { Button } from '../../components/Button';
import { Card } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Money } from '../../components/Money';
import { ProgressRing } from '../../components/charts';
import { MONEY, ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import * as store from '../../stores/projects';
import { ProjectForm } from './ProjectForm';
import { entriesText, projectDraftFrom, projectTone, usedText } from './projectDraft';
import { OpenedQuestion, WAY_BACK } from '../../components/Opened';

interface ProjectCardProps {
  project: ProjectSummary;
  onOpen: () => void;
}

export function ProjectCard({ project: p, onOpen }: ProjectCardProps) {
  const [state, setState] = useState<'viewing' | 'editing' | 'deleting'>('viewing');
  const action = useAction();
  const to = (next: 'viewing' | 'editing' | 'deleting') => {
    action.clear();
    setState(next);
  };

  if (state === 'editing') {
    return (
      <Card class="vm-project-card">
        <ProjectForm
          idPrefix={`projeto-${p.id}`}
          initial={projectDraftFrom(p)}
          submitLabel="Salvar"
          onSubmit={(input) => store.update(p.id, input)}
          onClose={() => to('viewing')}
        />
      </Card>
    );
  }

  const dates = `${p.startDate ? formatDate(p.startDate) : ''}${p.endDate ? ` a ${formatDate(p.endDate)}` : ''}`;
  const over = p.remaining !== null && p.remaining < 0;
  return (
    <Card class={p.active ? 'vm-project-card' : 'vm-project-card vm-project-archived'}>
      <div class="vm-project-head">
        {p.budget !== null && p.usedBp !== null ? (
          <ProgressRing percent={p.usedBp / 100} size={48} tone={projectTone(p)}>
            {usedText(p.usedBp)}
          </ProgressRing>
        ) : (
          <span class="vm-project-disc" aria-hidden="true">
            <FolderKanban size={20} />
          </span>
        )}
        <div class="vm-project-main">
          <button type="button" class="vm-project-name" aria-label={`Abrir ${p.name}`} onClick={onOpen}>
            {p.name}
          </button>
          <p class="vm-project-line vm-muted">
            {dates}
            {dates && ' · '}
            {entriesText(p.count)}
            {!p.active && ' · arquivado'}
          </p>
        </div>
      </div>
      <div>
        <Money value={p.spent} class="vm-project-spent" />
        <p class="vm-project-line vm-muted">
          {p.budget === null ? (
            'sem orçamento'
          ) : (
            <>
              de <span class={MONEY}>{formatMoney(p.budget)}</span>
              {' · '}
              {over ? (
                <span class="vm-expense">
                  passou <span class={MONEY}>{formatMoney(-p.remaining!)}</span>
                </span>
              ) : (
                <>
                  faltam <span class={MONEY}>{formatMoney(p.remaining ?? 0)}</span>
                </>
              )}
            </>
          )}
          {p.planned > 0 && (
            <>
              {' · previsto '}
              <span class={MONEY}>{formatMoney(p.planned)}</span>
            </>
          )}
          {p.received > 0 && (
            <>
              {' · entrou '}
              <span class={MONEY}>{formatMoney(p.received)}</span>
            </>
          )}
        </p>
      </div>
      {state === 'deleting' ? (
        <OpenedQuestion class="vm-project-actions" role="group" aria-label={`Excluir ${p.name}?`}>
          <span class="vm-project-question">Excluir {p.name}?</span>
          <Button
            size="sm"
            class="vm-btn-danger"
            disabled={action.busy}
            onClick={async () => {
              if (await action.run(() => store.remove(p.id))) to('viewing');
            }}
          >
            Excluir
          </Button>
          <Button class={WAY_BACK} size="sm" variant="outline" onClick={() => to('viewing')}>
            Voltar
          </Button>
        </OpenedQuestion>
      ) : (
        <div class="vm-project-actions">
          <Button size="sm" variant="outline" onClick={onOpen}>
            <List size={15} aria-hidden="true" />
            Ver lançamentos
          </Button>
          <Button size="sm" variant="ghost" onClick={() => to('editing')} aria-label={`Editar ${p.name}`}>
            <Pencil size={15} aria-hidden="true" />
            Editar
          </Button>
          {p.active ? (
            <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => store.setActive(p.id, false))}>
              <Archive size={15} aria-hidden="true" />
              Arquivar
            </Button>
          ) : (
            <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => action.run(() => store.setActive(p.id, true))}>
              <ArchiveRestore size={15} aria-hidden="true" />
              Reativar
            </Button>
          )}
          {p.count === 0 && (
            <Button size="sm" variant="ghost" onClick={() => to('deleting')} {...ownerOnly}>
              <Trash2 size={15} aria-hidden="true" />
              Excluir
            </Button>
          )}
        </div>
      )}
      <ErrorLine text={action.error} />
    </Card>
  );
}

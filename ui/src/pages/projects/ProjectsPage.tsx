// "/projetos": trips, renovations and other cost centres against their budget, and one project's
// expenses by category and linked entries. The list is read again whenever a project is opened
// or closed, since entries may have been linked in between.
import { useEffect, useState } from 'preact/hooks';
import { Plus } from 'lucide-preact';
import { Button } from '../../components/Button';
import { Card, CardContent } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Page } from '../../components/Page';
import { Skeleton } from '../../components/Skeleton';
import { errorText } from '../../lib/text';
import * as store from '../../stores/projects';
import { ProjectCard } from './ProjectCard';
import { ProjectDetail } from './ProjectDetail';
import { ProjectForm } from './ProjectForm';
import { newProjectDraft } from './projectDraft';
import './projects.css';

export function ProjectsPage() {
  const [open, setOpen] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setFailure(null);
    store.load().then(
      () => current && setLoading(false),
      (err) => {
        if (!current) return;
        setLoading(false);
        setFailure(errorText(err));
      },
    );
    return () => {
      current = false;
    };
  }, [open]);

  const list = store.projects.value;
  return (
    <Page
      title="Projetos"
      description="Viagem, reforma, carro, filhos: quanto cada um custou e quanto falta."
      actions={
        !creating &&
        open === null && (
          <Button onClick={() => setCreating(true)}>
            <Plus size={16} aria-hidden="true" /> Novo projeto
          </Button>
        )
      }
    >
      <ErrorLine text={failure} />
      {open !== null ? (
        <ProjectDetail id={open} onClose={() => setOpen(null)} />
      ) : (
        <>
          {creating && (
            <Card>
              <CardContent class="vm-project-new">
                <ProjectForm
                  idPrefix="projeto-novo"
                  initial={newProjectDraft()}
                  submitLabel="Criar projeto"
                  onSubmit={(input) => store.create(input)}
                  onClose={() => setCreating(false)}
                />
              </CardContent>
            </Card>
          )}
          {loading && list === null ? (
            <div class="vm-project-grid">
              {[0, 1].map((i) => (
                <Card key={i} class="vm-project-card">
                  <Skeleton width="60%" height="20px" />
                  <Skeleton width="40%" height="28px" />
                </Card>
              ))}
            </div>
          ) : list && list.length > 0 ? (
            <ul class="vm-project-grid" aria-label="Projetos">
              {list.map((p) => (
                <li key={p.id}>
                  <ProjectCard project={p} onOpen={() => setOpen(p.id)} />
                </li>
              ))}
            </ul>
          ) : (
            list &&
            !creating && (
              <Card>
                <CardContent class="vm-project-empty">
                  <p class="vm-muted">Nenhum projeto ainda. Crie um e ligue a ele os lançamentos e as compras no cartão.</p>
                </CardContent>
              </Card>
            )
          )}
        </>
      )}
    </Page>
  );
}

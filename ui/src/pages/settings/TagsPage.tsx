// "Tags": labels that cut across the categories, created, renamed and deleted here; each row
// links to the entries that carry the tag.
import { useEffect, useState } from 'preact/hooks';
import { Hash, Pencil, Trash2 } from 'lucide-preact';
import type { Tag } from '../../api/tags';
import { Button, ButtonLink } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Input } from '../../components/Field';
import { Loader } from '../../components/Loader';
import { Page } from '../../components/Page';
import { useAction } from '../../lib/action';
import { href } from '../../lib/router';
import { createTag, deleteTag, loadTags, renameTag, tags } from '../../stores/tags';
import { Question } from './CategoryForms';
import { BackToSettings } from './shared';
import './categories.css';

type Mode = 'viewing' | 'renaming' | 'deleting';

function TagRow({ tag }: { tag: Tag }) {
  const [mode, setMode] = useState<Mode>('viewing');
  const [name, setName] = useState(tag.name);
  const action = useAction();
  const back = () => {
    action.clear();
    setName(tag.name);
    setMode('viewing');
  };
  const save = async () => {
    if (await action.run(() => renameTag(tag.id, name))) setMode('viewing');
  };
  return (
    <li>
      {mode === 'renaming' ? (
        <form
          class="vm-tag-form"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <Input
            aria-label="Nome da tag"
            maxLength={60}
            value={name}
            autoFocus
            onInput={(event) => setName(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') {
                event.preventDefault();
                back();
              }
            }}
          />
          <Button type="submit" size="sm" disabled={action.busy}>
            Salvar
          </Button>
          <Button variant="ghost" size="sm" onClick={back}>
            Cancelar
          </Button>
        </form>
      ) : (
        <div class="vm-tag-row">
          <span class="vm-tag-text">
            <span class="vm-tag-chip">
              <Hash size={13} aria-hidden="true" />
              {tag.name}
            </span>
            <span class="vm-tag-usage">
              {tag.usage} {tag.usage === 1 ? 'lançamento' : 'lançamentos'}
            </span>
          </span>
          <span class="vm-category-actions">
            <ButtonLink variant="ghost" size="sm" href={href(`/lancamentos?tag=${encodeURIComponent(tag.id)}`)}>
              Ver lançamentos
            </ButtonLink>
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Renomear ${tag.name}`}
              title="Renomear"
              onClick={() => {
                action.clear();
                setName(tag.name);
                setMode('renaming');
              }}
            >
              <Pencil size={16} aria-hidden="true" />
            </Button>
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Excluir ${tag.name}`}
              title="Excluir"
              onClick={() => {
                action.clear();
                setMode('deleting');
              }}
            >
              <Trash2 size={16} aria-hidden="true" />
            </Button>
          </span>
        </div>
      )}
      {mode === 'deleting' && (
        <Question
          text="Excluir? Os lançamentos ficam, só perdem a tag."
          confirm="Excluir"
          danger
          back="Voltar"
          busy={action.busy}
          onConfirm={() => void action.run(() => deleteTag(tag.id))}
          onBack={back}
        />
      )}
      <ErrorLine text={action.error} />
    </li>
  );
}

function NewTagCard() {
  const [name, setName] = useState('');
  const action = useAction();
  const create = async () => {
    if (await action.run(() => createTag(name))) setName('');
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Nova tag</CardTitle>
        <CardDescription>Também dá para criar direto no formulário do lançamento.</CardDescription>
      </CardHeader>
      <CardContent>
        <form
          class="vm-tag-form"
          onSubmit={(event) => {
            event.preventDefault();
            void create();
          }}
        >
          <Input
            aria-label="Nome da nova tag"
            placeholder="ex.: Viagem 2026"
            maxLength={60}
            value={name}
            onInput={(event) => setName(event.currentTarget.value)}
          />
          <Button type="submit" disabled={action.busy}>
            Criar
          </Button>
        </form>
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

export function TagsPage() {
  const load = useAction();
  useEffect(() => {
    void load.run(loadTags);
  }, []);
  const list = tags.value;
  return (
    <>
      <BackToSettings />
      <Page
        title="Tags"
        description={
          <>
            Marcadores que cruzam as categorias: "Viagem Nordeste", "Reforma da cozinha", "Festa da Ana". Um
            lançamento pode ter várias tags, e o relatório por tag fica em Relatórios.
          </>
        }
      >
        <div class="vm-categories">
          <NewTagCard />
          <Card>
            <CardHeader>
              <CardTitle>Suas tags</CardTitle>
            </CardHeader>
            <CardContent>
              <ErrorLine text={load.error} />
              {list === null ? (
                !load.error && <Loader variant="compact" />
              ) : list.length === 0 ? (
                <p class="vm-settings-note">Nenhuma tag ainda.</p>
              ) : (
                <ul class="vm-settings-list" aria-label="Tags">
                  {list.map((tag) => (
                    <TagRow key={tag.id} tag={tag} />
                  ))}
                </ul>
              )}
            </CardContent>
          </Card>
        </div>
      </Page>
    </>
  );
}

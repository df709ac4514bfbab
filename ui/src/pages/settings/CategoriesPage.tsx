// "Categorias": the family's category tree, expenses and incomes apart, with colours, the budget
// and income-tax options, subcategories, archiving, reactivation and deletion; and, for a family
// without categories, the suggested set. Every change keeps the list the native side answers.
import { useEffect, useState } from 'preact/hooks';
import {
  Archive,
  ArchiveRestore,
  CornerDownRight,
  Pencil,
  Plus,
  SlidersHorizontal,
  Sparkles,
  Trash2,
} from 'lucide-preact';
import type { Category, CategoryKind, TaxDeduction } from '../../api/categories';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Select } from '../../components/Field';
import { Loader } from '../../components/Loader';
import { Page } from '../../components/Page';
import { ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import {
  activeChildren,
  activeTree,
  archiveCategory,
  archivedByPath,
  categories,
  createCategory,
  createDefaultCategories,
  deleteCategory,
  loadCategories,
  reactivateCategory,
  setCategoryOptions,
  updateCategory,
} from '../../stores/categories';
import { ColorDot, NameForm, Question } from './CategoryForms';
import { BackToSettings } from './shared';
import './categories.css';

const DEDUCTION_BADGES: Record<TaxDeduction, string> = { health: 'IR: saúde', education: 'IR: educação' };

function SuggestedSet() {
  const action = useAction();
  return (
    <Card>
      <CardHeader>
        <CardTitle>Comece com as categorias sugeridas</CardTitle>
        <CardDescription>
          Moradia, Alimentação (Mercado, Restaurantes…), Transporte, Saúde, Educação, Lazer, Compras, Contas e
          serviços, Impostos e taxas; e as receitas Salário, Renda extra e Rendimentos. Depois é só renomear, arquivar
          ou criar as suas.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div>
          <Button disabled={action.busy} onClick={() => void action.run(createDefaultCategories)}>
            <Sparkles size={16} aria-hidden="true" /> Criar categorias sugeridas
          </Button>
        </div>
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

type Mode = 'viewing' | 'editing' | 'adding' | 'archiving' | 'deleting';

// Each change sends both options: the changed one and the current value of the other.
function CategoryOptionsPanel({ category, main, onClose }: { category: Category; main: boolean; onClose: () => void }) {
  const action = useAction();
  const send = (budgetRollover: boolean, taxDeductible: TaxDeduction | null) =>
    void action.run(() => setCategoryOptions(category.id, { budgetRollover, taxDeductible }));
  const selectId = `vm-deduction-${category.id}`;
  return (
    <div class="vm-category-options">
      {main && (
        <label class="vm-settings-check">
          <input
            type="checkbox"
            checked={category.budgetRollover}
            disabled={action.busy}
            onChange={(event) => send((event.currentTarget as HTMLInputElement).checked, category.taxDeductible)}
          />
          <span class="vm-settings-check-text">
            <span class="vm-settings-check-title">Acumular a sobra no orçamento</span>
            <span class="vm-settings-note">
              O que sobrar do orçado num mês passa para o seguinte (e o que estourar, desconta).
            </span>
          </span>
        </label>
      )}
      <div class="vm-category-deduction">
        <label for={selectId}>Despesa dedutível no Imposto de Renda:</label>
        <Select
          id={selectId}
          value={category.taxDeductible ?? ''}
          disabled={action.busy}
          onChange={(event) => {
            const value = event.currentTarget.value;
            send(category.budgetRollover, value === '' ? null : (value as TaxDeduction));
          }}
        >
          <option value="">não</option>
          <option value="health">saúde</option>
          <option value="education">educação</option>
        </Select>
        {main && <span class="vm-settings-note">(vale também para as subcategorias)</span>}
      </div>
      <ErrorLine text={action.error} />
      <div>
        <Button variant="ghost" size="sm" onClick={onClose}>
          Fechar
        </Button>
      </div>
    </div>
  );
}

function subcategoriesText(count: number): string {
  return count === 1 ? '1 subcategoria' : `${count} subcategorias`;
}

function CategoryRow({ category, list, depth }: { category: Category; list: readonly Category[]; depth: 0 | 1 }) {
  const [mode, setMode] = useState<Mode>('viewing');
  const [options, setOptions] = useState(false);
  const action = useAction();
  const main = category.parentId === null;
  const children = main ? activeChildren(list, category.id) : [];
  const back = () => {
    action.clear();
    setMode('viewing');
  };
  const archive = () => void action.run(() => archiveCategory(category.id));
  const remove = () => void action.run(() => deleteCategory(category.id));

  return (
    <li class={depth === 1 ? 'vm-category-item vm-category-sub' : 'vm-category-item'}>
      {mode === 'editing' ? (
        <NameForm
          label={`Novo nome para ${category.name}`}
          submitLabel="Salvar"
          action={action}
          initialName={category.name}
          initialColor={category.color}
          onSubmit={(name, color) => action.run(() => updateCategory(category.id, name, color)).then((ok) => {
            if (ok) setMode('viewing');
            return ok;
          })}
          onCancel={back}
        />
      ) : (
        <div class="vm-category-row">
          {depth === 1 && <CornerDownRight size={14} class="vm-category-corner" aria-hidden="true" />}
          <ColorDot color={category.color} />
          <span class="vm-category-label">
            <span class="vm-category-name">{category.name}</span>
            {category.budgetRollover && <span class="vm-category-badge">acumula sobra</span>}
            {category.taxDeductible && (
              <span class="vm-category-badge">{DEDUCTION_BADGES[category.taxDeductible]}</span>
            )}
          </span>
          <span class="vm-category-actions">
            {main && (
              <Button
                variant="ghost"
                size="icon"
                aria-label={`Adicionar subcategoria ${category.name}`}
                title="Adicionar subcategoria"
                onClick={() => {
                  action.clear();
                  setMode('adding');
                }}
              >
                <Plus size={16} aria-hidden="true" />
              </Button>
            )}
            {category.kind === 'expense' && (
              <Button
                variant="ghost"
                size="icon"
                aria-label={`Opções de orçamento e IR de ${category.name}`}
                aria-expanded={options}
                title="Orçamento e Imposto de Renda"
                onClick={() => setOptions(!options)}
              >
                <SlidersHorizontal size={16} aria-hidden="true" />
              </Button>
            )}
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Editar ${category.name}`}
              title="Editar"
              onClick={() => {
                action.clear();
                setMode('editing');
              }}
            >
              <Pencil size={16} aria-hidden="true" />
            </Button>
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Arquivar ${category.name}`}
              title="Arquivar"
              disabled={action.busy}
              onClick={() => {
                if (children.length > 0) {
                  action.clear();
                  setMode('archiving');
                } else {
                  archive();
                }
              }}
            >
              <Archive size={16} aria-hidden="true" />
            </Button>
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Excluir ${category.name}`}
              title="Excluir"
              {...ownerOnly}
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
      {mode === 'archiving' && (
        <Question
          text={`Arquivar ${category.name} e ${subcategoriesText(children.length)}?`}
          confirm="Arquivar"
          busy={action.busy}
          onConfirm={archive}
          onBack={back}
        />
      )}
      {mode === 'deleting' && (
        <Question
          text={`Excluir ${category.name}?`}
          confirm="Excluir"
          danger
          busy={action.busy}
          onConfirm={remove}
          onBack={back}
        />
      )}
      {mode === 'adding' && (
        <div class="vm-category-nested">
          <NameForm
            label={`Subcategoria de ${category.name}`}
            submitLabel="Adicionar"
            action={action}
            onSubmit={(name, color) =>
              action
                .run(() => createCategory({ name, kind: category.kind, parentId: category.id, color }))
                .then((ok) => {
                  if (ok) setMode('viewing');
                  return ok;
                })
            }
            onCancel={back}
          />
        </div>
      )}
      {mode !== 'editing' && mode !== 'adding' && <ErrorLine text={action.error} />}
      {options && category.kind === 'expense' && (
        <CategoryOptionsPanel category={category} main={main} onClose={() => setOptions(false)} />
      )}
    </li>
  );
}

function ArchivedRow({ category, path }: { category: Category; path: string }) {
  const [deleting, setDeleting] = useState(false);
  const action = useAction();
  return (
    <li class="vm-category-item">
      <div class="vm-category-row">
        <ColorDot color={category.color} />
        <span class="vm-category-label vm-category-muted">{path}</span>
        <span class="vm-category-actions">
          <Button
            variant="ghost"
            size="sm"
            aria-label={`Reativar ${category.name}`}
            disabled={action.busy}
            onClick={() => void action.run(() => reactivateCategory(category.id))}
          >
            <ArchiveRestore size={16} aria-hidden="true" /> Reativar
          </Button>
          <Button
            variant="ghost"
            size="icon"
            aria-label={`Excluir ${category.name}`}
            title="Excluir"
            {...ownerOnly}
            onClick={() => {
              action.clear();
              setDeleting(true);
            }}
          >
            <Trash2 size={16} aria-hidden="true" />
          </Button>
        </span>
      </div>
      {deleting && (
        <Question
          text={`Excluir ${category.name}?`}
          confirm="Excluir"
          danger
          busy={action.busy}
          onConfirm={() => void action.run(() => deleteCategory(category.id))}
          onBack={() => {
            action.clear();
            setDeleting(false);
          }}
        />
      )}
      <ErrorLine text={action.error} />
    </li>
  );
}

function KindCard({ kind, title, list }: { kind: CategoryKind; title: string; list: readonly Category[] }) {
  const action = useAction();
  const tree = activeTree(list, kind);
  const archived = archivedByPath(list, kind);
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <CardContent>
        {tree.length === 0 ? (
          <p class="vm-settings-note">Nenhuma categoria ativa.</p>
        ) : (
          <ul class="vm-category-list" aria-label={`Categorias de ${title.toLowerCase()}`}>
            {tree.map((line) => (
              <CategoryRow key={line.category.id} category={line.category} list={list} depth={line.depth} />
            ))}
          </ul>
        )}
        <hr class="vm-settings-rule" />
        <NameForm
          label="Nova categoria"
          submitLabel="Adicionar"
          action={action}
          onSubmit={(name, color) => action.run(() => createCategory({ name, kind, parentId: null, color }))}
        />
        {archived.length > 0 && (
          <>
            <hr class="vm-settings-rule" />
            <h4 class="vm-category-heading">Arquivadas</h4>
            <ul class="vm-category-list" aria-label={`Arquivadas de ${title.toLowerCase()}`}>
              {archived.map(({ category, path }) => (
                <ArchivedRow key={category.id} category={category} path={path} />
              ))}
            </ul>
          </>
        )}
      </CardContent>
    </Card>
  );
}

export function CategoriesPage() {
  const load = useAction();
  useEffect(() => {
    void load.run(loadCategories);
  }, []);
  const list = categories.value;

  let content;
  if (list === null) {
    content = load.error ? <ErrorLine text={load.error} /> : <Loader />;
  } else {
    content = (
      <>
        {list.length === 0 && <SuggestedSet />}
        <div class="vm-categories-grid">
          <KindCard kind="expense" title="Despesas" list={list} />
          <KindCard kind="income" title="Receitas" list={list} />
        </div>
      </>
    );
  }
  return (
    <>
      <BackToSettings />
      <Page title="Categorias">
        <div class="vm-categories">{content}</div>
      </Page>
    </>
  );
}

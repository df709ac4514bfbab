// "Regras de categorização": the pieces of text that send imported statement lines to a
// category. The rules are the page's own (list_rules answers them after every change); the
// categories come from the shared store.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { ArrowRight, Pencil, Plus, Trash2, WandSparkles } from 'lucide-preact';
import type { Category, CategoryKind } from '../../api/categories';
import { type Rule, type RuleInput, ruleCommands } from '../../api/rules';
import { Button } from '../../components/Button';
import { Card, CardContent, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Label, Select } from '../../components/Field';
import { Loader } from '../../components/Loader';
import { Page } from '../../components/Page';
import { type ActionState, useAction } from '../../lib/action';
import { activeTree, categories, categoryPath, loadCategories } from '../../stores/categories';
import { Question } from './CategoryForms';
import { BackToSettings } from './shared';
import './categories.css';

let forms = 0;

/** The choices of "Vai para a categoria": the active categories of the kind in tree order, by path. */
function categoryChoices(list: readonly Category[], kind: CategoryKind, current: string): { id: string; label: string }[] {
  const choices = activeTree(list, kind).map((line) => ({ id: line.category.id, label: categoryPath(line.category, list) }));
  if (current !== '' && !choices.some((c) => c.id === current)) {
    const stored = list.find((c) => c.id === current);
    if (stored) choices.push({ id: stored.id, label: `${categoryPath(stored, list)} (arquivada)` });
  }
  return choices;
}

function RuleForm({
  initial,
  submitLabel,
  action,
  onSubmit,
  onCancel,
  wide,
}: {
  initial: RuleInput;
  submitLabel: string;
  action: ActionState;
  /** Answers whether it succeeded. */
  onSubmit: (input: RuleInput) => Promise<boolean>;
  onCancel?: () => void;
  /** One row on wide screens (the new rule's card). */
  wide?: boolean;
}) {
  const id = useMemo(() => `vm-rule-${++forms}`, []);
  const [pattern, setPattern] = useState(initial.pattern);
  const [kind, setKind] = useState<CategoryKind>(initial.kind);
  const [categoryId, setCategoryId] = useState(initial.categoryId);
  const choices = categoryChoices(categories.value ?? [], kind, initial.kind === kind ? initial.categoryId : '');
  const submit = async () => {
    if ((await onSubmit({ pattern, kind, categoryId })) && !onCancel) {
      setPattern('');
      setCategoryId('');
    }
  };
  return (
    <form
      class="vm-category-form"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
      onKeyDown={(event) => {
        if (event.key === 'Escape' && onCancel) {
          event.preventDefault();
          onCancel();
        }
      }}
    >
      <div class={wide ? 'vm-rule-form vm-rule-form-wide' : 'vm-rule-form'}>
        <div class="vm-field">
          <Label for={`${id}-pattern`}>Se a descrição contém</Label>
          <Input
            id={`${id}-pattern`}
            placeholder="ex.: UBER, PADARIA, NETFLIX"
            maxLength={60}
            value={pattern}
            autoFocus={onCancel !== undefined}
            onInput={(event) => setPattern(event.currentTarget.value)}
          />
        </div>
        <div class="vm-field vm-rule-kind">
          <Label for={`${id}-kind`}>Em</Label>
          <Select
            id={`${id}-kind`}
            value={kind}
            onChange={(event) => {
              setKind(event.currentTarget.value as CategoryKind);
              setCategoryId('');
            }}
          >
            <option value="expense">Despesas</option>
            <option value="income">Receitas</option>
          </Select>
        </div>
        <div class="vm-field">
          <Label for={`${id}-category`}>Vai para a categoria</Label>
          <Select id={`${id}-category`} value={categoryId} onChange={(event) => setCategoryId(event.currentTarget.value)}>
            <option value="">Escolha…</option>
            {choices.map((choice) => (
              <option key={choice.id} value={choice.id}>
                {choice.label}
              </option>
            ))}
          </Select>
        </div>
        <div class="vm-settings-inline">
          <Button type="submit" disabled={action.busy}>
            {submitLabel}
          </Button>
          {onCancel && (
            <Button variant="ghost" onClick={onCancel}>
              Cancelar
            </Button>
          )}
        </div>
      </div>
      <ErrorLine text={action.error} />
    </form>
  );
}

type Mode = 'viewing' | 'editing' | 'deleting';

function RuleRow({ rule, onList }: { rule: Rule; onList: (list: Rule[]) => void }) {
  const [mode, setMode] = useState<Mode>('viewing');
  const action = useAction();
  const back = () => {
    action.clear();
    setMode('viewing');
  };
  if (mode === 'editing') {
    return (
      <li>
        <RuleForm
          initial={{ pattern: rule.pattern, kind: rule.kind, categoryId: rule.categoryId }}
          submitLabel="Salvar"
          action={action}
          onSubmit={async (input) => {
            const ok = await action.run(async () => onList(await ruleCommands.update(rule.id, input)));
            if (ok) setMode('viewing');
            return ok;
          }}
          onCancel={back}
        />
      </li>
    );
  }
  return (
    <li>
      <div class="vm-rule-row">
        <span class="vm-rule-text">
          <code class="vm-rule-pattern">{rule.pattern}</code>
          <ArrowRight size={14} aria-label="vai para" role="img" />
          <span class="vm-rule-category">
            {rule.categoryName}
            {!rule.categoryActive && (
              <>
                {' '}
                <span class="vm-rule-warning">categoria arquivada: a regra não vale</span>
              </>
            )}
          </span>
        </span>
        <span class="vm-category-actions">
          <Button
            variant="ghost"
            size="icon"
            aria-label={`Editar a regra ${rule.pattern}`}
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
            aria-label={`Excluir a regra ${rule.pattern}`}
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
      {mode === 'deleting' && (
        <Question
          text="Excluir a regra?"
          confirm="Excluir"
          danger
          back="Voltar"
          busy={action.busy}
          onConfirm={() => void action.run(async () => onList(await ruleCommands.remove(rule.id)))}
          onBack={back}
        />
      )}
      <ErrorLine text={action.error} />
    </li>
  );
}

function KindRules({ title, rules, onList }: { title: string; rules: Rule[]; onList: (list: Rule[]) => void }) {
  const lower = title.toLowerCase();
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <CardContent>
        {rules.length === 0 ? (
          <p class="vm-settings-note">Nenhuma regra de {lower}.</p>
        ) : (
          <ul class="vm-settings-list" aria-label={`Regras de ${lower}`}>
            {rules.map((rule) => (
              <RuleRow key={rule.id} rule={rule} onList={onList} />
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

export function RulesPage() {
  const [rules, setRules] = useState<Rule[] | null>(null);
  const load = useAction();
  const create = useAction();
  useEffect(() => {
    void load.run(async () => {
      const [list] = await Promise.all([ruleCommands.list(), loadCategories()]);
      setRules(list);
    });
  }, []);

  return (
    <>
      <BackToSettings />
      <Page
        title="Regras de categorização"
        description={
          <>
            Na importação do extrato, cada linha vai para a categoria da regra cujo trecho aparece na descrição (sem
            diferenciar maiúsculas e acentos). Se mais de uma regra servir, vence a de trecho mais longo: "UBER EATS"
            ganha de "UBER".
          </>
        }
      >
        <div class="vm-categories">
          <ErrorLine text={load.error} />
          {rules === null ? (
            !load.error && <Loader />
          ) : (
            <>
              <Card>
                <CardHeader>
                  <CardTitle>
                    <Plus size={18} aria-hidden="true" /> Nova regra
                  </CardTitle>
                  <p class="vm-rule-tip">
                    <WandSparkles size={14} aria-hidden="true" /> Dica: ao trocar a categoria de um lançamento
                    importado, o app oferece criar a regra para você.
                  </p>
                </CardHeader>
                <CardContent>
                  <RuleForm
                    initial={{ pattern: '', kind: 'expense', categoryId: '' }}
                    submitLabel="Criar regra"
                    wide
                    action={create}
                    onSubmit={(input) => create.run(async () => setRules(await ruleCommands.create(input)))}
                  />
                </CardContent>
              </Card>
              <div class="vm-categories-grid">
                <KindRules title="Despesas" rules={rules.filter((r) => r.kind === 'expense')} onList={setRules} />
                <KindRules title="Receitas" rules={rules.filter((r) => r.kind === 'income')} onList={setRules} />
              </div>
            </>
          )}
        </div>
      </Page>
    </>
  );
}

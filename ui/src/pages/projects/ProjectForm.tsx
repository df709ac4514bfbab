// The form of one project, new or edited.
import { useState } from 'preact/hooks';
import type { ProjectInput } from '../../api/projects';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput } from '../../components/Field';
import { useAction } from '../../lib/action';
import { type ProjectDraft, checkProjectDraft } from './projectDraft';

interface ProjectFormProps {
  idPrefix: string;
  initial: ProjectDraft;
  submitLabel: string;
  onSubmit: (input: ProjectInput) => Promise<unknown>;
  onClose: () => void;
}

export function ProjectForm({ idPrefix, initial, submitLabel, onSubmit, onClose }: ProjectFormProps) {
  const [draft, setDraft] = useState(initial);
  const action = useAction();
  const id = (name: string) => `${idPrefix}-${name}`;
  const text = (key: keyof ProjectDraft) => (e: Event) =>
    setDraft((d) => ({ ...d, [key]: (e.currentTarget as HTMLInputElement).value }));

  async function submit(e: Event) {
    e.preventDefault();
    const checked = checkProjectDraft(draft);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => onSubmit(checked.input))) onClose();
  }

  return (
    <form class="vm-project-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input
            id={id('name')}
            maxLength={60}
            placeholder="Viagem para Salvador"
            value={draft.name}
            onInput={text('name')}
            autoFocus
          />
        </Field>
        <Field label="Orçamento total (R$)" id={id('budget')} optional>
          <MoneyInput id={id('budget')} value={draft.budget} onInput={text('budget')} />
        </Field>
        <Field label="Início" id={id('start')} optional>
          <Input id={id('start')} type="date" value={draft.startDate} onInput={text('startDate')} />
        </Field>
        <Field label="Fim" id={id('end')} optional>
          <Input id={id('end')} type="date" value={draft.endDate} onInput={text('endDate')} />
        </Field>
        <div class="vm-project-wide">
          <Field label="Observações" id={id('notes')} optional>
            <Input id={id('notes')} maxLength={300} value={draft.notes} onInput={text('notes')} />
          </Field>
        </div>
      </div>
      <ErrorLine text={action.error} />
      <div class="vm-form-actions">
        <Button type="submit" disabled={action.busy}>
          {submitLabel}
        </Button>
        <Button variant="outline" onClick={onClose}>
          Cancelar
        </Button>
      </div>
    </form>
  );
}

// The form of one project, new or edited.
import type { ProjectInput } from '../../api/projects';
import { Field, Input, MoneyInput } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { useForm } from '../../lib/form';
import { type ProjectDraft, checkProjectDraft } from './projectDraft';
import { OpenedForm } from '../../components/Opened';

interface ProjectFormProps {
  idPrefix: string;
  initial: ProjectDraft;
  submitLabel: string;
  onSubmit: (input: ProjectInput) => Promise<unknown>;
  onClose: () => void;
}

export function ProjectForm({ idPrefix, initial, submitLabel, onSubmit, onClose }: ProjectFormProps) {
  const { draft, text, id, action, submit } = useForm({ idPrefix, initial, check: checkProjectDraft, onSubmit, onClose });

  return (
    <OpenedForm class="vm-project-form" onSubmit={submit} noValidate>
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
      <FormFooter action={action} label={submitLabel} onClose={onClose} />
    </OpenedForm>
  );
}

// The question that replaces a row's actions before it is deleted: "Excluir" runs `remove` and
// calls `onDone` once it went through; "Cancelar" calls `onCancel`.
import type { ComponentChildren } from 'preact';
import type { ActionState } from '../lib/action';
import { Button } from './Button';
import { OpenedQuestion, WAY_BACK } from './Opened';

interface DeleteQuestionProps {
  /** The row's name, read in the group's label "Excluir <name>?". */
  name: string;
  /** The question shown. */
  children: ComponentChildren;
  /** Classes of the group and of the question. */
  class: string;
  questionClass: string;
  action: ActionState;
  remove: () => Promise<unknown>;
  onDone: () => void;
  onCancel: () => void;
}

export function DeleteQuestion(props: DeleteQuestionProps) {
  const { name, children, class: groupClass, questionClass, action, remove, onDone, onCancel } = props;
  return (
    <OpenedQuestion class={groupClass} role="group" aria-label={`Excluir ${name}?`}>
      <span class={questionClass}>{children}</span>
      <Button
        size="sm"
        class="vm-btn-danger"
        disabled={action.busy}
        onClick={async () => {
          if (await action.run(remove)) onDone();
        }}
      >
        Excluir
      </Button>
      <Button class={WAY_BACK} size="sm" variant="outline" onClick={onCancel}>
        Cancelar
      </Button>
    </OpenedQuestion>
  );
}

// A form or a question that appears on demand: the focus goes into it as it opens and back to
// the control that opened it as it closes.
import type { JSX } from 'preact';
import { useOpenedFocus } from '../lib/focus';

type FormProps = JSX.FormHTMLAttributes<HTMLFormElement> & {
  /** What takes the focus as it opens (a selector inside); its first field by default. */
  first?: string;
};

export function OpenedForm({ first, ...rest }: FormProps) {
  const ref = useOpenedFocus<HTMLFormElement>(first);
  return <form ref={ref} {...rest} />;
}

/** The class of a question's way back ("Voltar", "Cancelar"), which takes the focus as it opens. */
export const WAY_BACK = 'vm-way-back';

/**
 * The question that replaces a row's actions before something is undone or deleted: the focus
 * lands on its way back, so that Enter at once changes nothing.
 */
export function OpenedQuestion(props: JSX.HTMLAttributes<HTMLDivElement>) {
  const ref = useOpenedFocus<HTMLDivElement>(`.${WAY_BACK}`);
  return <div ref={ref} {...props} />;
}

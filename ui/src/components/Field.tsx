// Text fields, drop-downs and their labels.
import type { ComponentChildren, JSX } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

type InputProps = JSX.InputHTMLAttributes<HTMLInputElement> & {
  invalid?: boolean;
  /** Takes the focus when the field appears. */
  autoFocus?: boolean;
};

export function Input({ invalid, autoFocus, class: extra, ...rest }: InputProps) {
  const ref = useRef<HTMLInputElement>(null);
  // Focused as the field is put in place, not after the next paint: typing that starts at once
  // (a quick user, a test) must not see the focus jump away under it.
  useLayoutEffect(() => {
    if (autoFocus) ref.current?.focus();
  }, []);
  return (
    <input
      ref={ref}
      class={['vm-input', extra].filter(Boolean).join(' ')}
      aria-invalid={invalid ? 'true' : undefined}
      {...rest}
    />
  );
}

/** A field for a typed amount: text read with parseMoney when the form is sent. */
export function MoneyInput(props: InputProps) {
  return <Input inputMode="decimal" placeholder="0,00" {...props} />;
}

export function Select({ class: extra, ...rest }: JSX.SelectHTMLAttributes<HTMLSelectElement>) {
  return <select class={['vm-input', 'vm-select', extra].filter(Boolean).join(' ')} {...rest} />;
}

/** A label above its field; an optional field's label ends with "(opcional)". */
export function Label({ for: htmlFor, optional, children }: { for?: string; optional?: boolean; children: ComponentChildren }) {
  return (
    <label class="vm-label" for={htmlFor}>
      {children}
      {optional && <span class="vm-optional"> (opcional)</span>}
    </label>
  );
}

/** A label and its field, stacked. */
export function Field({ label, id, optional, children }: { label: string; id: string; optional?: boolean; children: ComponentChildren }) {
  return (
    <div class="vm-field">
      <Label for={id} optional={optional}>
        {label}
      </Label>
      {children}
    </div>
  );
}

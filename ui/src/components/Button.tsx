import type { ComponentChildren, JSX } from 'preact';

export type ButtonVariant = 'default' | 'outline' | 'ghost';
export type ButtonSize = 'default' | 'sm' | 'icon';

export function buttonClass(variant: ButtonVariant = 'default', size: ButtonSize = 'default', extra?: string): string {
  return ['vm-btn', `vm-btn-${variant}`, `vm-btn-size-${size}`, extra].filter(Boolean).join(' ');
}

type ButtonProps = Omit<JSX.ButtonHTMLAttributes<HTMLButtonElement>, 'size'> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  children?: ComponentChildren;
};

export function Button({ variant, size, class: extra, type = 'button', ...rest }: ButtonProps) {
  return <button type={type} class={buttonClass(variant, size, extra as string | undefined)} {...rest} />;
}

type LinkProps = Omit<JSX.AnchorHTMLAttributes<HTMLAnchorElement>, 'size'> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  href: string;
  children?: ComponentChildren;
};

/** A link with a button's look. */
export function ButtonLink({ variant, size, class: extra, ...rest }: LinkProps) {
  return <a class={buttonClass(variant, size, extra as string | undefined)} {...rest} />;
}

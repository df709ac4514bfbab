import type { ComponentChildren, JSX } from 'preact';

type DivProps = JSX.HTMLAttributes<HTMLDivElement> & { children?: ComponentChildren };

function join(base: string, extra: unknown): string {
  return extra ? `${base} ${extra as string}` : base;
}

export function Card({ class: extra, ...rest }: DivProps) {
  return <div class={join('vm-card', extra)} {...rest} />;
}

export function CardHeader({ class: extra, ...rest }: DivProps) {
  return <div class={join('vm-card-header', extra)} {...rest} />;
}

export function CardTitle({ class: extra, ...rest }: JSX.HTMLAttributes<HTMLHeadingElement>) {
  return <h3 class={join('vm-card-title', extra)} {...rest} />;
}

export function CardDescription({ class: extra, ...rest }: JSX.HTMLAttributes<HTMLParagraphElement>) {
  return <p class={join('vm-card-description', extra)} {...rest} />;
}

export function CardContent({ class: extra, ...rest }: DivProps) {
  return <div class={join('vm-card-content', extra)} {...rest} />;
}

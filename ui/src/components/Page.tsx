// The head of a page (its title, an optional line under it and its actions) over its content.
import type { ComponentChildren } from 'preact';
import { noPrint } from './markers';

interface PageProps {
  title: ComponentChildren;
  description?: ComponentChildren;
  /** Buttons on the right of the title; not printed. */
  actions?: ComponentChildren;
  children?: ComponentChildren;
}

export function Page({ title, description, actions, children }: PageProps) {
  return (
    <section class="vm-page">
      <header class="vm-page-head">
        <div class="vm-page-heading">
          <h1 class="vm-page-title">{title}</h1>
          {description && <p class="vm-page-description">{description}</p>}
        </div>
        {actions && (
          <div class="vm-page-actions" {...noPrint}>
            {actions}
          </div>
        )}
      </header>
      {children}
    </section>
  );
}

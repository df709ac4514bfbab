// The frame of a dashboard block (title, icon, "Ver tudo") and the display of one read: a
// skeleton while it loads, its error text in the expense colour, or what the value gives.
import type { ComponentChildren, ComponentType, JSX } from 'preact';
import { ChevronRight } from 'lucide-preact';
import { Card } from '../../components/Card';
import { Skeleton } from '../../components/Skeleton';
import { href } from '../../lib/router';
import type { Read } from './reads';

interface BlockCardProps {
  icon: ComponentType<{ size?: number | string }>;
  title: string;
  /** The page that "Ver tudo" opens. */
  more?: string;
  children: ComponentChildren;
}

export function BlockCard({ icon: Icon, title, more, children }: BlockCardProps) {
  return (
    <Card class="vm-dash-card">
      <div class="vm-dash-card-head">
        <span class="vm-dash-card-icon">
          <Icon size={16} />
        </span>
        <h2 class="vm-dash-card-title">{title}</h2>
        {more && (
          <a class="vm-dash-more" href={href(more)}>
            Ver tudo
            <ChevronRight size={14} aria-hidden="true" />
          </a>
        )}
      </div>
      <div class="vm-dash-card-body">{children}</div>
    </Card>
  );
}

interface ShownProps<T> {
  read: Read<T>;
  children: (value: T) => ComponentChildren;
  /** What stands in while loading. */
  skeleton?: JSX.Element;
  /** A failed read keeps the skeleton instead of its error text. */
  quietError?: boolean;
}

export function Shown<T>({ read, children, skeleton, quietError = false }: ShownProps<T>) {
  if (read.state === 'value') return <>{children(read.value)}</>;
  if (read.state === 'error' && !quietError) return <span class="vm-expense vm-dash-error">{read.error}</span>;
  return skeleton ?? <Skeleton width="8em" />;
}

/** A few skeleton lines standing for a list. */
export function SkeletonLines({ count = 3 }: { count?: number }) {
  return (
    <div class="vm-dash-skeleton-lines">
      {Array.from({ length: count }, (_, i) => (
        <Skeleton key={i} width="100%" height="1.6em" />
      ))}
    </div>
  );
}

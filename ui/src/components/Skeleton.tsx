/** A pulsing block standing in for a value while it loads. */
export function Skeleton({ class: extra, width, height }: { class?: string; width?: string; height?: string }) {
  return <span class={['vm-skeleton', extra].filter(Boolean).join(' ')} style={{ width, height }} aria-hidden="true" />;
}

// The product's mark (three rising bars with an arrow), its wordmark drawn as paths, and the
// lockups. The splash in index.html carries the same drawing; keep the two alike.
import type { JSX } from 'preact';

export const WORDMARK_PATHS = [
  'M3 3 L11.5 29 L20 3',
  'M41 21 a8 8 0 1 1 -16 0 a8 8 0 1 1 16 0 M41 13 V29',
  'M48 3 V29',
  'M55 29 V17 Q55 13 59.5 13 Q64 13 64 17 V29 M64 17 Q64 13 68.5 13 Q73 13 73 17 V29',
  'M97 21 a8 8 0 1 1 -16 0 a8 8 0 1 1 16 0',
  'M105 29 V13 M105 20 Q105 13 113 13',
  'M134 21 a8 8 0 1 1 -16 0 a8 8 0 1 1 16 0 M134 13 V29',
];

export function Mark({ size = 32, animated = false }: { size?: number; animated?: boolean }) {
  return (
    <svg
      class={animated ? 'vm-mark vm-animated' : 'vm-mark'}
      width={size}
      height={size}
      viewBox="0 0 48 48"
      aria-hidden="true"
      focusable="false"
    >
      <rect class="vm-mark-bar" x="7" y="28" width="8" height="13" rx="2" fill="currentColor" opacity="0.55" />
      <rect class="vm-mark-bar" x="20" y="21" width="8" height="20" rx="2" fill="currentColor" opacity="0.75" />
      <rect class="vm-mark-bar" x="33" y="13" width="8" height="28" rx="2" fill="currentColor" />
      <path
        class="vm-mark-arrow"
        d="M6 22 L17 13 L25 18 L39 6 M32 6 H39 V13"
        pathLength={1}
        fill="none"
        stroke="currentColor"
        stroke-width="3"
        stroke-linecap="round"
        stroke-linejoin="round"
      />
    </svg>
  );
}

export function Wordmark({ height = 24 }: { height?: number }) {
  return (
    <svg
      class="vm-wordmark"
      height={height}
      width={(height * 137) / 32}
      viewBox="0 0 137 32"
      fill="none"
      stroke="currentColor"
      stroke-width="3.6"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {WORDMARK_PATHS.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}

/** The animated lockup of mark and wordmark, as on the splash. */
export function AnimatedLockup({ height = 56 }: { height?: number }) {
  return (
    <span class="vm-lockup-drawn" style={{ height: `${height}px` }}>
      <Mark size={height} animated />
      <Wordmark height={Math.round(height * 0.55)} />
    </span>
  );
}

/** The mark followed by the product's name in the display font. */
export function Lockup({ size = 'lg', ...rest }: { size?: 'md' | 'lg' } & JSX.HTMLAttributes<HTMLSpanElement>) {
  return (
    <span class={`vm-lockup vm-lockup-${size}`} {...rest}>
      <Mark size={size === 'lg' ? 44 : 28} />
      <span class="vm-brand-name">Valmora</span>
    </span>
  );
}

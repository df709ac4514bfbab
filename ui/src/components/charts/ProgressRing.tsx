// A ring filled clockwise from the top to a percentage, with an optional text in its centre.
import type { ComponentChildren } from 'preact';
import { CHART_COLORS } from './colors';

export type RingTone = 'primary' | 'income' | 'expense' | 'warning';

const TONE: Record<RingTone, string> = {
  primary: CHART_COLORS.balance,
  income: CHART_COLORS.income,
  expense: CHART_COLORS.expense,
  warning: CHART_COLORS.warning,
};

interface ProgressRingProps {
  /** 0..100; values outside are clamped. */
  percent: number;
  size?: number;
  stroke?: number;
  tone?: RingTone;
  children?: ComponentChildren;
}

export function ProgressRing({ percent, size = 44, stroke = 5, tone = 'primary', children }: ProgressRingProps) {
  const clamped = Math.min(100, Math.max(0, Number.isFinite(percent) ? percent : 0));
  const radius = (size - stroke) / 2;
  const length = 2 * Math.PI * radius;
  return (
    <span class="vm-ring" style={{ width: `${size}px`, height: `${size}px` }}>
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true" focusable="false">
        <circle cx={size / 2} cy={size / 2} r={radius} style={{ fill: 'none', stroke: CHART_COLORS.cursor, strokeWidth: stroke }} />
        <circle
          class="vm-ring-fill"
          cx={size / 2}
          cy={size / 2}
          r={radius}
          transform={`rotate(-90 ${size / 2} ${size / 2})`}
          style={{
            fill: 'none',
            stroke: TONE[tone],
            strokeWidth: stroke,
            strokeLinecap: 'round',
            strokeDasharray: `${length}`,
            strokeDashoffset: `${length * (1 - clamped / 100)}`,
          }}
        />
      </svg>
      {children !== undefined && <span class="vm-ring-text">{children}</span>}
    </span>
  );
}

// The colour roles of charts. Each is a colour of the theme, so charts follow light and dark mode
// (and printing, which always uses the light palette).
import './charts.css';

export const CHART_COLORS = {
  income: 'var(--vm-income)',
  expense: 'var(--vm-expense)',
  balance: 'var(--vm-primary)',
  warning: 'var(--vm-warning)',
  grid: 'var(--vm-border)',
  axis: 'var(--vm-muted-foreground)',
  tooltipBackground: 'var(--vm-card)',
  tooltipBorder: 'var(--vm-border)',
  tooltipText: 'var(--vm-foreground)',
  cursor: 'var(--vm-muted)',
  sliceBorder: 'var(--vm-card)',
} as const;

export type ChartColorRole = keyof typeof CHART_COLORS;

/** How long chart animations run; none when the system asks for reduced motion (charts.css). */
export const CHART_ANIMATION_MS = 450;

/** Tick text of every axis: no axis or tick lines, 11 px in the axis colour. */
export const AXIS_TEXT_STYLE = { fontSize: '11px', fill: CHART_COLORS.axis } as const;

// Small SVG pieces shared by the charts: cursors, the area gradient and the axis ticks.
import { axisMoneyLabels } from '../../lib/periods';
import { AXIS_TEXT_STYLE, CHART_COLORS } from './colors';

/** The band behind the hovered group of bars: the cursor colour at 55 % with rounded corners. */
export function BarCursor({ x, y, width, height }: { x: number; y: number; width: number; height: number }) {
  return (
    <rect
      x={x}
      y={y}
      width={Math.max(0, width)}
      height={Math.max(0, height)}
      rx={8}
      style={{ fill: CHART_COLORS.cursor, fillOpacity: 0.55 }}
    />
  );
}

/** The vertical line at the hovered point of a line or area: 1 px, dashed 4 4, axis colour. */
export function LineCursor({ x, top, bottom }: { x: number; top: number; bottom: number }) {
  return <line x1={x} x2={x} y1={top} y2={bottom} style={{ stroke: CHART_COLORS.axis, strokeWidth: 1, strokeDasharray: '4 4' }} />;
}

/**
 * A vertical gradient of `color` from `topOpacity` (28 % for charts, 25 % for sparklines) at the
 * top to nothing at the bottom; fill an area with `url(#id)`.
 */
export function AreaGradient({ id, color, topOpacity = 0.28 }: { id: string; color: string; topOpacity?: number }) {
  return (
    <defs>
      <linearGradient id={id} x1="0" y1="0" x2="0" y2="1">
        <stop offset="0%" style={{ stopColor: color, stopOpacity: topOpacity }} />
        <stop offset="100%" style={{ stopColor: color, stopOpacity: 0 }} />
      </linearGradient>
    </defs>
  );
}

/** The labels under the x axis, centred on each x. */
export function XTicks({ ticks, y }: { ticks: { x: number; label: string }[]; y: number }) {
  return (
    <g>
      {ticks.map((t, i) => (
        <text key={i} x={t.x} y={y} text-anchor="middle" dominant-baseline="hanging" style={AXIS_TEXT_STYLE}>
          {t.label}
        </text>
      ))}
    </g>
  );
}

/** The labels of the y axis, right-aligned at `x`, with light grid lines across the plot. */
export function YTicks({ ticks, x, gridFrom, gridTo }: { ticks: { y: number; label: string }[]; x: number; gridFrom: number; gridTo: number }) {
  return (
    <g>
      {ticks.map((t, i) => (
        <g key={i}>
          <line x1={gridFrom} x2={gridTo} y1={t.y} y2={t.y} style={{ stroke: CHART_COLORS.grid, strokeDasharray: '3 3' }} />
          <text x={x} y={t.y} text-anchor="end" dominant-baseline="middle" style={AXIS_TEXT_STYLE}>
            {t.label}
          </text>
        </g>
      ))}
    </g>
  );
}

/** The ticks of a money scale placed by `y`, labelled so that no two read the same. */
export function moneyTicks(y: { (value: number): number; ticks: (count: number) => number[] }, count = 4): { y: number; label: string }[] {
  const values = y.ticks(count);
  const labels = axisMoneyLabels(values);
  return values.map((value, i) => ({ y: y(value), label: labels[i] }));
}

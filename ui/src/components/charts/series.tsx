// The pieces of a chart of one series over a row of points (the area chart, the forecast): where the
// points stand, which of their labels are written, the hovered point and the drawn series.
import { scalePoint } from 'd3-scale';
import { area, line } from 'd3-shape';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { CHART_COLORS } from './colors';

/** The x of each of `count` points, spread from `from` to `to` with some room at both ends. */
export function pointXs(count: number, from: number, to: number): number[] {
  const indexes = Array.from({ length: count }, (_, i) => i);
  const x = scalePoint<number>()
    .domain(indexes)
    .range([from, Math.max(from + 1, to)])
    .padding(0.3);
  return indexes.map((i) => x(i) ?? 0);
}

/** The x labels of the points: one every so many, so that they stand about `spacing` px apart over `plotWidth`. */
export function pointTicks(xs: number[], points: { label: string }[], plotWidth: number, spacing: number) {
  const step = Math.max(1, Math.ceil(points.length / Math.max(1, Math.floor(plotWidth / spacing))));
  return xs.filter((_, i) => i % step === 0).map((x, k) => ({ x, label: points[k * step].label }));
}

/** The point nearest to the mouse along x while it is over the chart's svg (null otherwise). */
export function useHoveredPoint(xs: number[]) {
  const [hover, setHover] = useState<number | null>(null);
  const onMouseMove = (event: MouseEvent) => {
    const box = (event.currentTarget as SVGElement).getBoundingClientRect();
    const px = event.clientX - box.left;
    let best = 0;
    xs.forEach((cx, i) => {
      if (Math.abs(cx - px) < Math.abs(xs[best] - px)) best = i;
    });
    setHover(xs.length ? best : null);
  };
  return { hover, onMouseMove, onMouseLeave: () => setHover(null) };
}

/**
 * A series as an area filled with the gradient `gradient` down to `baseline`, a 2 px line and a dot
 * per point (larger when hovered); `children` are drawn over the line and under the dots.
 */
export function AreaSeries({
  xy,
  baseline,
  color,
  gradient,
  hover,
  children,
}: {
  xy: [number, number][];
  baseline: number;
  color: string;
  gradient: string;
  hover: number | null;
  children?: ComponentChildren;
}) {
  return (
    <g class="vm-chart-fade">
      <path d={area().y0(baseline)(xy) ?? ''} style={{ fill: `url(#${gradient})` }} />
      <path d={line()(xy) ?? ''} style={{ fill: 'none', stroke: color, strokeWidth: 2 }} />
      {children}
      {xy.map(([cx, cy], i) => (
        <circle key={i} cx={cx} cy={cy} r={hover === i ? 5 : 3} style={{ fill: color, stroke: CHART_COLORS.sliceBorder, strokeWidth: 1 }} />
      ))}
    </g>
  );
}

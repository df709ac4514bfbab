// One series over time as a line with dots and a gradient area, with a tooltip and a dashed cursor;
// optionally a second series drawn as a dashed line over it (its gaps are left open).
import { scaleLinear, scalePoint } from 'd3-scale';
import { area, line } from 'd3-shape';
import type { ComponentChildren } from 'preact';
import { useId, useState } from 'preact/hooks';
import { formatMoney } from '../../lib/format';
import { compactMoney } from '../../lib/periods';
import { ChartTooltip } from './ChartTooltip';
import { CHART_COLORS } from './colors';
import { AreaGradient, LineCursor, XTicks, YTicks } from './parts';
import { useWidth } from './useWidth';

export interface AreaPoint {
  /** The x label (a short month label, for instance). */
  label: string;
  value: number;
}

interface AreaChartProps {
  points: AreaPoint[];
  /** The series' name in the tooltip. */
  name: string;
  color?: string;
  height?: number;
  /** Width of the y labels. */
  yAxisWidth?: number;
  yFormat?: (value: number) => string;
  format?: (value: number) => string;
  /** The tooltip's title of a point. */
  tooltipTitle?: (point: AreaPoint, index: number) => ComponentChildren;
  /** A dashed line over the area, one value (or null) per point. */
  dashed?: DashedSeries;
}

export interface DashedSeries {
  name: string;
  color: string;
  values: (number | null)[];
}

const TOP = 12;
const BOTTOM = 24;
const RIGHT = 12;

export function AreaChart({
  points,
  name,
  color = CHART_COLORS.balance,
  height = 256,
  yAxisWidth = 84,
  yFormat = compactMoney,
  format = formatMoney,
  tooltipTitle,
  dashed,
}: AreaChartProps) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const [hover, setHover] = useState<number | null>(null);
  const gradient = useId();
  const values = points.map((p) => p.value);
  const dashedValues = (dashed?.values ?? []).filter((v): v is number => v !== null);
  values.push(...dashedValues);
  const lo = Math.min(0, ...values);
  const hi = Math.max(0, ...values);
  const y = scaleLinear().domain(lo === hi ? [0, 1] : [lo, hi]).nice(4).range([height - BOTTOM, TOP]);
  const x = scalePoint<number>()
    .domain(points.map((_, i) => i))
    .range([yAxisWidth + 8, Math.max(yAxisWidth + 9, width - RIGHT)])
    .padding(0.3);
  const xy = points.map((p, i) => [x(i) ?? 0, y(p.value)] as [number, number]);
  const step = Math.max(1, Math.ceil(points.length / Math.max(1, Math.floor((width - yAxisWidth) / 56))));
  const onMove = (event: MouseEvent) => {
    const box = (event.currentTarget as SVGElement).getBoundingClientRect();
    const px = event.clientX - box.left;
    let best = 0;
    xy.forEach(([cx], i) => {
      if (Math.abs(cx - px) < Math.abs(xy[best][0] - px)) best = i;
    });
    setHover(points.length ? best : null);
  };
  return (
    <div ref={ref} class="vm-chart" style={{ height: `${height}px` }} aria-hidden="true">
      <svg width={width} height={height} focusable="false" onMouseMove={onMove} onMouseLeave={() => setHover(null)}>
        <AreaGradient id={gradient} color={color} />
        <YTicks
          ticks={y.ticks(4).map((t) => ({ y: y(t), label: yFormat(t) }))}
          x={yAxisWidth}
          gridFrom={yAxisWidth + 8}
          gridTo={width - RIGHT}
        />
        <XTicks ticks={xy.filter((_, i) => i % step === 0).map(([cx], k) => ({ x: cx, label: points[k * step].label }))} y={height - BOTTOM + 8} />
        {hover !== null && <LineCursor x={xy[hover][0]} top={TOP} bottom={height - BOTTOM} />}
        <g class="vm-chart-fade">
          <path d={area().y0(y(Math.max(lo, 0)))(xy) ?? ''} style={{ fill: `url(#${gradient})` }} />
          <path d={line()(xy) ?? ''} style={{ fill: 'none', stroke: color, strokeWidth: 2 }} />
          {dashed && (
            <path
              d={
                line<number | null>()
                  .defined((v) => v !== null)
                  .x((_, i) => xy[i][0])
                  .y((v) => y(v ?? 0))(dashed.values.slice(0, points.length)) ?? ''
              }
              style={{ fill: 'none', stroke: dashed.color, strokeWidth: 1.5, strokeDasharray: '5 4' }}
            />
          )}
          {xy.map(([cx, cy], i) => (
            <circle key={i} cx={cx} cy={cy} r={hover === i ? 5 : 3} style={{ fill: color, stroke: CHART_COLORS.sliceBorder, strokeWidth: 1 }} />
          ))}
        </g>
      </svg>
      {hover !== null && (
        <ChartTooltip
          title={tooltipTitle ? tooltipTitle(points[hover], hover) : points[hover].label}
          lines={[
            { name, color, value: points[hover].value },
            ...(dashed && dashed.values[hover] != null
              ? [{ name: dashed.name, color: dashed.color, value: dashed.values[hover] as number }]
              : []),
          ]}
          format={format}
          x={xy[hover][0]}
          y={TOP}
          boxWidth={width}
        />
      )}
    </div>
  );
}

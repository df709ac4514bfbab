// One series over time as a line with dots and a gradient area, with a tooltip and a dashed cursor;
// optionally a second series drawn as a dashed line over it (its gaps are left open).
import { scaleLinear } from 'd3-scale';
import { line } from 'd3-shape';
import type { ComponentChildren } from 'preact';
import { useId } from 'preact/hooks';
import { formatMoney } from '../../lib/format';
import { ChartTooltip } from './ChartTooltip';
import { CHART_COLORS } from './colors';
import { AreaGradient, LineCursor, XTicks, YTicks, moneyTicks } from './parts';
import { AreaSeries, pointTicks, pointXs, useHoveredPoint } from './series';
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
  /** The labels of the y ticks; money labels that no two ticks repeat by default. */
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
  yFormat,
  format = formatMoney,
  tooltipTitle,
  dashed,
}: AreaChartProps) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const gradient = useId();
  const values = points.map((p) => p.value);
  const dashedValues = (dashed?.values ?? []).filter((v): v is number => v !== null);
  values.push(...dashedValues);
  const lo = Math.min(0, ...values);
  const hi = Math.max(0, ...values);
  const y = scaleLinear().domain(lo === hi ? [0, 1] : [lo, hi]).nice(4).range([height - BOTTOM, TOP]);
  const xs = pointXs(points.length, yAxisWidth + 8, width - RIGHT);
  const xy = points.map((p, i) => [xs[i], y(p.value)] as [number, number]);
  const { hover, onMouseMove, onMouseLeave } = useHoveredPoint(xs);
  return (
    <div ref={ref} class="vm-chart" style={{ height: `${height}px` }} aria-hidden="true">
      <svg width={width} height={height} focusable="false" onMouseMove={onMouseMove} onMouseLeave={onMouseLeave}>
        <AreaGradient id={gradient} color={color} />
        <YTicks
          ticks={yFormat ? y.ticks(4).map((t) => ({ y: y(t), label: yFormat(t) })) : moneyTicks(y)}
          x={yAxisWidth}
          gridFrom={yAxisWidth + 8}
          gridTo={width - RIGHT}
        />
        <XTicks ticks={pointTicks(xs, points, width - yAxisWidth, 56)} y={height - BOTTOM + 8} />
        {hover !== null && <LineCursor x={xy[hover][0]} top={TOP} bottom={height - BOTTOM} />}
        <AreaSeries xy={xy} baseline={y(Math.max(lo, 0))} color={color} gradient={gradient} hover={hover}>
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
        </AreaSeries>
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

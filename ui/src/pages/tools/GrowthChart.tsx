// The yearly points of a compound-interest growth: the total as an area, what was put in as a
// dashed line, and a tooltip with the interest between them.
import { scaleLinear, scalePoint } from 'd3-scale';
import { area, line } from 'd3-shape';
import { useId, useState } from 'preact/hooks';
import { AreaGradient, CHART_COLORS, ChartTooltip, LineCursor, XTicks, YTicks, moneyTicks, useWidth } from '../../components/charts';
import { yearsText } from '../../lib/compound';

export interface YearPoint {
  years: number;
  total: number;
  invested: number;
}

export const TOTAL_SERIES = { key: 'total', label: 'Total com juros', color: CHART_COLORS.balance };
export const INVESTED_SERIES = { key: 'invested', label: 'Aplicado', color: CHART_COLORS.axis, dashed: true };

const HEIGHT = 240;
const Y_AXIS = 76;
const TOP = 12;
const BOTTOM = 24;
const RIGHT = 12;

export function GrowthChart({ points, hidden }: { points: YearPoint[]; hidden: ReadonlySet<string> }) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const [hover, setHover] = useState<number | null>(null);
  const gradient = useId();
  const showTotal = !hidden.has(TOTAL_SERIES.key);
  const showInvested = !hidden.has(INVESTED_SERIES.key);
  const values = points.flatMap((p) => [...(showTotal ? [p.total] : []), ...(showInvested ? [p.invested] : [])]);
  const lo = Math.min(0, ...values);
  const hi = Math.max(0, ...values);
  const y = scaleLinear().domain(lo === hi ? [0, 1] : [lo, hi]).nice(4).range([HEIGHT - BOTTOM, TOP]);
  const x = scalePoint<number>()
    .domain(points.map((_, i) => i))
    .range([Y_AXIS + 8, Math.max(Y_AXIS + 9, width - RIGHT)])
    .padding(0.3);
  const xs = points.map((_, i) => x(i) ?? 0);
  const totalXY = points.map((p, i) => [xs[i], y(p.total)] as [number, number]);
  const investedXY = points.map((p, i) => [xs[i], y(p.invested)] as [number, number]);
  const step = Math.max(1, Math.ceil(points.length / Math.max(1, Math.floor((width - Y_AXIS) / 44))));
  const onMove = (event: MouseEvent) => {
    const box = (event.currentTarget as SVGElement).getBoundingClientRect();
    const px = event.clientX - box.left;
    let best = 0;
    xs.forEach((cx, i) => {
      if (Math.abs(cx - px) < Math.abs(xs[best] - px)) best = i;
    });
    setHover(points.length ? best : null);
  };
  const hovered = hover !== null ? points[hover] : undefined;
  return (
    <div ref={ref} class="vm-chart" style={{ height: `${HEIGHT}px` }} aria-hidden="true">
      <svg width={width} height={HEIGHT} focusable="false" onMouseMove={onMove} onMouseLeave={() => setHover(null)}>
        <AreaGradient id={gradient} color={TOTAL_SERIES.color} />
        <YTicks ticks={moneyTicks(y)} x={Y_AXIS} gridFrom={Y_AXIS + 8} gridTo={width - RIGHT} />
        <XTicks
          ticks={points.flatMap((p, i) => (i % step === 0 ? [{ x: xs[i], label: `${p.years}a` }] : []))}
          y={HEIGHT - BOTTOM + 8}
        />
        {hover !== null && <LineCursor x={xs[hover]} top={TOP} bottom={HEIGHT - BOTTOM} />}
        <g class="vm-chart-fade">
          {showTotal && (
            <>
              <path d={area().y0(y(Math.max(lo, 0)))(totalXY) ?? ''} style={{ fill: `url(#${gradient})` }} />
              <path d={line()(totalXY) ?? ''} style={{ fill: 'none', stroke: TOTAL_SERIES.color, strokeWidth: 2 }} />
            </>
          )}
          {showInvested && (
            <path
              d={line()(investedXY) ?? ''}
              style={{ fill: 'none', stroke: INVESTED_SERIES.color, strokeWidth: 2, strokeDasharray: '4 4' }}
            />
          )}
        </g>
      </svg>
      {hovered && hover !== null && (
        <ChartTooltip
          title={`Depois de ${yearsText(hovered.years)}`}
          lines={[
            ...(showTotal ? [{ name: TOTAL_SERIES.label, color: TOTAL_SERIES.color, value: hovered.total }] : []),
            ...(showInvested ? [{ name: INVESTED_SERIES.label, color: INVESTED_SERIES.color, value: hovered.invested }] : []),
          ]}
          footer={{ label: 'Juros', value: hovered.total - hovered.invested }}
          x={xs[hover]}
          y={TOP}
          boxWidth={width}
        />
      )}
    </div>
  );
}

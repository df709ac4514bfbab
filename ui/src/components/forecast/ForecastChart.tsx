// The balance line of the forecast: an area from "Hoje" through each month's closing, red when the
// balance goes negative (with a dashed zero line), on an axis fitted to the values.
import { scaleLinear, scalePoint } from 'd3-scale';
import { area, line } from 'd3-shape';
import { useId, useState } from 'preact/hooks';
import { compactMoney } from '../../lib/periods';
import { AreaGradient, CHART_COLORS, ChartTooltip, LineCursor, XTicks, YTicks, useWidth } from '../charts';
import { forecastDomain } from './forecast';

const HEIGHT = 240;
const TOP = 12;
const BOTTOM = 24;
const RIGHT = 12;
const AXIS = 76;

export function ForecastChart({ points, negative }: { points: { label: string; value: number }[]; negative: boolean }) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const [hover, setHover] = useState<number | null>(null);
  const gradient = useId();
  const color = negative ? CHART_COLORS.expense : CHART_COLORS.balance;
  const [lo, hi] = forecastDomain(points.map((p) => p.value));
  const y = scaleLinear().domain([lo, hi]).range([HEIGHT - BOTTOM, TOP]);
  const x = scalePoint<number>()
    .domain(points.map((_, i) => i))
    .range([AXIS + 8, Math.max(AXIS + 9, width - RIGHT)])
    .padding(0.3);
  const xy = points.map((p, i) => [x(i) ?? 0, y(p.value)] as [number, number]);
  const step = Math.max(1, Math.ceil(points.length / Math.max(1, Math.floor((width - AXIS) / 60))));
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
    <div ref={ref} class="vm-chart vm-forecast-chart" style={{ height: `${HEIGHT}px` }} aria-hidden="true">
      <svg width={width} height={HEIGHT} focusable="false" onMouseMove={onMove} onMouseLeave={() => setHover(null)}>
        <AreaGradient id={gradient} color={color} />
        <YTicks
          ticks={y.ticks(4).map((t) => ({ y: y(t), label: compactMoney(t) }))}
          x={AXIS}
          gridFrom={AXIS + 8}
          gridTo={width - RIGHT}
        />
        <XTicks
          ticks={xy.filter((_, i) => i % step === 0).map(([cx], k) => ({ x: cx, label: points[k * step].label }))}
          y={HEIGHT - BOTTOM + 8}
        />
        {negative && (
          <line
            class="vm-forecast-zero"
            x1={AXIS + 8}
            x2={width - RIGHT}
            y1={y(0)}
            y2={y(0)}
            style={{ stroke: CHART_COLORS.expense, strokeWidth: 1, strokeDasharray: '6 4' }}
          />
        )}
        {hover !== null && <LineCursor x={xy[hover][0]} top={TOP} bottom={HEIGHT - BOTTOM} />}
        <g class="vm-chart-fade">
          <path d={area().y0(HEIGHT - BOTTOM)(xy) ?? ''} style={{ fill: `url(#${gradient})` }} />
          <path d={line()(xy) ?? ''} style={{ fill: 'none', stroke: color, strokeWidth: 2 }} />
          {xy.map(([cx, cy], i) => (
            <circle key={i} cx={cx} cy={cy} r={hover === i ? 5 : 3} style={{ fill: color, stroke: CHART_COLORS.sliceBorder, strokeWidth: 1 }} />
          ))}
        </g>
      </svg>
      {hover !== null && (
        <ChartTooltip
          title={points[hover].label}
          lines={[{ name: 'Saldo', color, value: points[hover].value }]}
          x={xy[hover][0]}
          y={TOP}
          boxWidth={width}
        />
      )}
    </div>
  );
}

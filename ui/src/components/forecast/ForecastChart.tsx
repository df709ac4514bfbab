// The balance line of the forecast: an area from "Hoje" through each month's closing, red when the
// balance goes negative (with a dashed zero line), on an axis fitted to the values.
import { scaleLinear } from 'd3-scale';
import { useId } from 'preact/hooks';
import {
  AreaGradient,
  AreaSeries,
  CHART_COLORS,
  ChartTooltip,
  LineCursor,
  XTicks,
  YTicks,
  moneyTicks,
  pointTicks,
  pointXs,
  useHoveredPoint,
  useWidth,
} from '../charts';
import { forecastDomain } from './forecast';

const HEIGHT = 240;
const TOP = 12;
const BOTTOM = 24;
const RIGHT = 12;
const AXIS = 76;

export function ForecastChart({ points, negative }: { points: { label: string; value: number }[]; negative: boolean }) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const gradient = useId();
  const color = negative ? CHART_COLORS.expense : CHART_COLORS.balance;
  const [lo, hi] = forecastDomain(points.map((p) => p.value));
  const y = scaleLinear().domain([lo, hi]).range([HEIGHT - BOTTOM, TOP]);
  const xs = pointXs(points.length, AXIS + 8, width - RIGHT);
  const xy = points.map((p, i) => [xs[i], y(p.value)] as [number, number]);
  const { hover, onMouseMove, onMouseLeave } = useHoveredPoint(xs);
  return (
    <div ref={ref} class="vm-chart vm-forecast-chart" style={{ height: `${HEIGHT}px` }} aria-hidden="true">
      <svg width={width} height={HEIGHT} focusable="false" onMouseMove={onMouseMove} onMouseLeave={onMouseLeave}>
        <AreaGradient id={gradient} color={color} />
        <YTicks
          ticks={moneyTicks(y)}
          x={AXIS}
          gridFrom={AXIS + 8}
          gridTo={width - RIGHT}
        />
        <XTicks ticks={pointTicks(xs, points, width - AXIS, 60)} y={HEIGHT - BOTTOM + 8} />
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
        <AreaSeries xy={xy} baseline={HEIGHT - BOTTOM} color={color} gradient={gradient} hover={hover} />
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

// Income and expenses per month as pairs of bars, with what was left as a dashed line. A module of
// its own: the pages that show it load it with them.
import { scaleBand, scaleLinear } from 'd3-scale';
import { line } from 'd3-shape';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { ChartTooltip, type TooltipLine } from './ChartTooltip';
import { CHART_COLORS } from './colors';
import { Legend, type LegendSeries, useHiddenSeries } from './Legend';
import { BarCursor, XTicks, YTicks, moneyTicks } from './parts';
import { useWidth } from './useWidth';

export interface IncomeExpenseMonth {
  /** The x label, "mar/25". */
  label: string;
  /** The tooltip's title, "Março de 2025". */
  title: ComponentChildren;
  income: number;
  expense: number;
  /** income − expense. */
  net: number;
}

const SERIES: LegendSeries[] = [
  { key: 'income', label: 'Receitas', color: CHART_COLORS.income },
  { key: 'expense', label: 'Despesas', color: CHART_COLORS.expense },
  { key: 'net', label: 'Sobrou', color: CHART_COLORS.balance, dashed: true },
];

const TOP = 12;
const BOTTOM = 24;
const RIGHT = 8;
const BAR_MAX = 30;
const BAR_GAP = 3;

/** A bar from `base` to `top` with its far end rounded. */
function barPath(x: number, width: number, base: number, top: number): string {
  const h = Math.abs(base - top);
  const r = Math.min(4, width / 2, h);
  if (h === 0) return '';
  const end = top < base ? top + r : top - r;
  return [
    `M${x},${base}`,
    `L${x},${end}`,
    `Q${x},${top} ${x + r},${top}`,
    `L${x + width - r},${top}`,
    `Q${x + width},${top} ${x + width},${end}`,
    `L${x + width},${base}`,
    'Z',
  ].join(' ');
}

interface IncomeExpenseChartProps {
  months: IncomeExpenseMonth[];
  height?: number;
}

export function IncomeExpenseChart({ months, height = 288 }: IncomeExpenseChartProps) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const [hidden, toggle] = useHiddenSeries();
  const [hover, setHover] = useState<number | null>(null);
  const yAxisWidth = 80;
  const plotTop = TOP;
  const plotBottom = height - BOTTOM;
  const shown = (key: string) => !hidden.has(key);
  const values = months.flatMap((m) => [
    ...(shown('income') ? [m.income] : []),
    ...(shown('expense') ? [m.expense] : []),
    ...(shown('net') ? [m.net] : []),
  ]);
  const lo = Math.min(0, ...values);
  const hi = Math.max(0, ...values);
  const y = scaleLinear().domain(lo === hi ? [0, 1] : [lo, hi]).nice(4).range([plotBottom, plotTop]);
  const x = scaleBand<number>()
    .domain(months.map((_, i) => i))
    .range([yAxisWidth + 8, Math.max(yAxisWidth + 9, width - RIGHT)])
    .paddingInner(0.24)
    .paddingOuter(0.12);
  const band = x.bandwidth();
  const visibleBars = SERIES.slice(0, 2).filter((s) => shown(s.key));
  const barWidth = Math.max(1, Math.min(BAR_MAX, (band - BAR_GAP * (visibleBars.length - 1)) / Math.max(1, visibleBars.length)));
  const groupWidth = barWidth * visibleBars.length + BAR_GAP * (visibleBars.length - 1);
  const centre = (i: number) => (x(i) ?? 0) + band / 2;
  const zero = y(0);
  const step = Math.max(1, Math.ceil(months.length / Math.max(1, Math.floor((width - yAxisWidth) / 52))));
  const netPath = line()(months.map((m, i) => [centre(i), y(m.net)] as [number, number])) ?? '';

  const onMove = (event: MouseEvent) => {
    const box = (event.currentTarget as SVGElement).getBoundingClientRect();
    const px = event.clientX - box.left;
    let best: number | null = null;
    months.forEach((_, i) => {
      if (Math.abs(centre(i) - px) <= x.step() / 2 && (best === null || Math.abs(centre(i) - px) < Math.abs(centre(best) - px))) best = i;
    });
    setHover(best);
  };

  const lines: TooltipLine[] = hover === null ? [] : visibleBars.map((s) => ({ name: s.label, color: s.color, value: months[hover][s.key as 'income' | 'expense'] }));

  return (
    <div class="vm-chart-block">
      <Legend series={SERIES} hidden={hidden} onToggle={toggle} />
      <div ref={ref} class="vm-chart" style={{ height: `${height}px` }} aria-hidden="true">
        <svg width={width} height={height} focusable="false" onMouseMove={onMove} onMouseLeave={() => setHover(null)}>
          <YTicks ticks={moneyTicks(y)} x={yAxisWidth} gridFrom={yAxisWidth + 8} gridTo={width - RIGHT} />
          <XTicks
            ticks={months.flatMap((m, i) => (i % step === 0 ? [{ x: centre(i), label: m.label }] : []))}
            y={plotBottom + 8}
          />
          {hover !== null && (
            <BarCursor x={(x(hover) ?? 0) - (x.paddingInner() * x.step()) / 4} y={plotTop} width={band + (x.paddingInner() * x.step()) / 2} height={plotBottom - plotTop} />
          )}
          <g class="vm-chart-grow" style={{ transformOrigin: `0 ${zero}px` }}>
            {months.map((m, i) =>
              visibleBars.map((s, k) => {
                const left = centre(i) - groupWidth / 2 + k * (barWidth + BAR_GAP);
                const value = m[s.key as 'income' | 'expense'];
                return <path key={`${i}-${s.key}`} d={barPath(left, barWidth, zero, y(value))} style={{ fill: s.color }} data-series={s.key} />;
              }),
            )}
          </g>
          {shown('net') && (
            <g class="vm-chart-fade">
              <path d={netPath} style={{ fill: 'none', stroke: CHART_COLORS.balance, strokeWidth: 2, strokeDasharray: '5 4' }} data-series="net" />
              {months.map((m, i) => (
                <circle key={i} cx={centre(i)} cy={y(m.net)} r={hover === i ? 4 : 2.5} style={{ fill: CHART_COLORS.balance }} />
              ))}
            </g>
          )}
        </svg>
        {hover !== null && (
          <ChartTooltip
            title={months[hover].title}
            lines={lines}
            footer={shown('net') ? { label: 'Sobrou', value: months[hover].net } : undefined}
            x={centre(hover) + groupWidth / 2}
            y={plotTop}
            boxWidth={width}
          />
        )}
      </div>
    </div>
  );
}

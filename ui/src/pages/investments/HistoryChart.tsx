// The value of the portfolio (or of one investment) over time against the amount invested, for
// a chosen span, with the span's return beside the choices.
import { scaleLinear } from 'd3-scale';
import { area, curveStepAfter, line } from 'd3-shape';
import { useEffect, useId, useState } from 'preact/hooks';
import { type History, investmentCommands } from '../../api/investments';
import { ChartTooltip } from '../../components/charts/ChartTooltip';
import { CHART_COLORS } from '../../components/charts/colors';
import { AreaGradient, LineCursor, XTicks, YTicks, moneyTicks } from '../../components/charts/parts';
import { useWidth } from '../../components/charts/useWidth';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { formatDate, today } from '../../lib/dates';
import { takeEarly } from '../../lib/early';
import { errorText } from '../../lib/text';
import { SignedPercent } from './SignedPercent';
import { CHART_SPANS, benchmarkText, spanStart } from './investmentDraft';

interface HistoryChartProps {
  investmentId: string | null;
  height: number;
  /** Changes whenever the chart should load again (the list was replaced). */
  reloadKey?: unknown;
}

const TOP = 12;
const BOTTOM = 24;
const RIGHT = 28;
const Y_WIDTH = 76;
const TICK_LABEL = 48;
const TICK_GAP = 32;

const dayNumber = (date: string) => Date.UTC(+date.slice(0, 4), +date.slice(5, 7) - 1, +date.slice(8, 10));
const shortDate = (date: string) => `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(2, 4)}`;

function Plot({ history, height }: { history: History; height: number }) {
  const [ref, width] = useWidth<HTMLDivElement>();
  const [hover, setHover] = useState<number | null>(null);
  const gradient = useId();
  const points = history.points;
  const days = points.map((p) => dayNumber(p.date));
  const all = points.flatMap((p) => [p.value, p.invested]);
  const lo = Math.min(...all);
  const hi = Math.max(...all);
  const y = scaleLinear()
    .domain(lo === hi ? [lo - 1, hi + 1] : [lo, hi])
    .nice(4)
    .range([height - BOTTOM, TOP]);
  const x = scaleLinear()
    .domain([days[0], days[days.length - 1]])
    .range([Y_WIDTH + 8, Math.max(Y_WIDTH + 9, width - RIGHT)]);
  const value = points.map((p, i) => [x(days[i]), y(p.value)] as [number, number]);
  const invested = points.map((p, i) => [x(days[i]), y(p.invested)] as [number, number]);
  const room = Math.max(1, Math.floor((width - Y_WIDTH - RIGHT) / (TICK_LABEL + TICK_GAP)));
  const step = Math.max(1, Math.ceil(points.length / room));
  const ticks = points
    .map((p, i) => ({ x: value[i][0], label: shortDate(p.date), i }))
    .filter((t) => t.i % step === 0);
  const onMove = (event: MouseEvent) => {
    const box = (event.currentTarget as SVGElement).getBoundingClientRect();
    const px = event.clientX - box.left;
    let best = 0;
    value.forEach(([cx], i) => {
      if (Math.abs(cx - px) < Math.abs(value[best][0] - px)) best = i;
    });
    setHover(best);
  };
  const stepped = line().curve(curveStepAfter);
  return (
    <div ref={ref} class="vm-chart" style={{ height: `${height}px` }} aria-hidden="true">
      <svg width={width} height={height} focusable="false" onMouseMove={onMove} onMouseLeave={() => setHover(null)}>
        <AreaGradient id={gradient} color={CHART_COLORS.balance} />
        <YTicks
          ticks={moneyTicks(y)}
          x={Y_WIDTH}
          gridFrom={Y_WIDTH + 8}
          gridTo={width - RIGHT}
        />
        <XTicks ticks={ticks} y={height - BOTTOM + 8} />
        {hover !== null && <LineCursor x={value[hover][0]} top={TOP} bottom={height - BOTTOM} />}
        <g class="vm-chart-fade">
          <path
            d={area().curve(curveStepAfter).y0(height - BOTTOM)(value) ?? ''}
            style={{ fill: `url(#${gradient})` }}
          />
          <path d={stepped(value) ?? ''} style={{ fill: 'none', stroke: CHART_COLORS.balance, strokeWidth: 2 }} />
          <path
            d={stepped(invested) ?? ''}
            class="vm-inv-invested-line"
            style={{ fill: 'none', stroke: CHART_COLORS.axis, strokeWidth: 1.5, strokeDasharray: '4 4' }}
          />
          {points.map((p, i) =>
            i > 0 && p.invested !== points[i - 1].invested ? (
              <circle
                key={p.date}
                class="vm-inv-invested-dot"
                cx={value[i][0]}
                cy={value[i][1]}
                r={4}
                style={{ fill: CHART_COLORS.balance, stroke: CHART_COLORS.sliceBorder, strokeWidth: 2 }}
              />
            ) : null,
          )}
        </g>
      </svg>
      {hover !== null && (
        <ChartTooltip
          title={formatDate(points[hover].date)}
          lines={[
            { name: 'Valor', color: CHART_COLORS.balance, value: points[hover].value },
            { name: 'Aplicado', color: CHART_COLORS.axis, value: points[hover].invested },
          ]}
          x={value[hover][0]}
          y={TOP}
          boxWidth={width}
        />
      )}
    </div>
  );
}

/** The key under which the page starts a history early. */
export const historyKey = (investmentId: string | null, from: string | null, day: string) =>
  `portfolio_history:${investmentId ?? ''}:${from ?? ''}:${day}`;

/** The span the chart opens with, in months. */
export const FIRST_SPAN_MONTHS = 12;

export function HistoryChart({ investmentId, height, reloadKey }: HistoryChartProps) {
  const [months, setMonths] = useState<number | null>(FIRST_SPAN_MONTHS);
  const [history, setHistory] = useState<History | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    const day = today();
    setHistory(null);
    setFailure(null);
    const from = spanStart(day, months);
    takeEarly(historyKey(investmentId, from, day), () => investmentCommands.history(investmentId, from, day)).then(
      (answer) => current && setHistory(answer),
      (err) => current && setFailure(errorText(err)),
    );
    return () => {
      current = false;
    };
  }, [investmentId, months, reloadKey]);

  const period = history?.period ?? null;
  const benchmark = period ? benchmarkText(period) : null;
  return (
    <div class="vm-inv-history">
      <div class="vm-inv-history-head">
        <div class="vm-inv-spans" role="group" aria-label="Período do gráfico">
          {CHART_SPANS.map((s) => (
            <button
              key={s.label}
              type="button"
              class={s.months === months ? 'vm-inv-span vm-inv-span-on' : 'vm-inv-span'}
              aria-pressed={s.months === months}
              onClick={() => setMonths(s.months)}
            >
              {s.label}
            </button>
          ))}
        </div>
        {period && (
          <div class="vm-inv-history-period">
            <strong>
              <SignedPercent bp={period.returnBp} />
            </strong>{' '}
            <Money value={period.gain} signed />
            {benchmark && <span class="vm-muted"> · {benchmark}</span>}
          </div>
        )}
      </div>
      {failure ? (
        <p class="vm-expense">{failure}</p>
      ) : history === null ? (
        <Skeleton height={`${height}px`} />
      ) : history.points.length < 2 ? (
        <p class="vm-muted">Ainda há poucos valores guardados. O gráfico cresce a cada atualização de valor ou cotação.</p>
      ) : (
        <Plot history={history} height={height} />
      )}
    </div>
  );
}

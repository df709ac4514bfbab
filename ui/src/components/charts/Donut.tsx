// A ring of slices with a centre that tells about the hovered or selected slice. The page keeps
// the selection and may share the hover with a table beside it.
import { type PieArcDatum, arc, pie } from 'd3-shape';
import type { ComponentChildren } from 'preact';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { CHART_COLORS } from './colors';

export interface DonutSlice {
  key: string;
  name: string;
  /** A whole amount (centavos, for money). */
  value: number;
  color: string;
}

interface DonutProps {
  slices: DonutSlice[];
  height?: number;
  /** The hovered slice, shared with the page (a table row may report it too). */
  hoveredKey?: string | null;
  onHover?: (key: string | null) => void;
  selectedKey?: string | null;
  /** A click on a slice. */
  onSelect?: (key: string) => void;
  /** Shown in the centre while no slice is hovered or selected. */
  centerLabel?: ComponentChildren;
  centerText?: ComponentChildren;
  /** The centre's title of a slice; its name by default. */
  sliceTitle?: (slice: DonutSlice) => ComponentChildren;
  format?: (value: number) => string;
}

const GAP = (2 * Math.PI) / 180;

/** The centre's figure never goes under this size, in pixels: below it, it is no longer read. */
const CENTER_MIN_PX = 11;

/**
 * The centre's figure shrinks with its length so that it stays inside the hole: 95 % of the
 * centre's width divided by its length in letters (a bold figure is about 0.62 of its size wide),
 * as a share of that width (cqi, hundredths of it), never above the usual size nor under the
 * smallest readable one.
 */
export function fittedValue(text: ComponentChildren): { fontSize: string } | undefined {
  if (typeof text !== 'string' || text.length === 0) return undefined;
  const share = Math.floor((95 * 100 * 100) / (62 * text.length)) / 100;
  return { fontSize: `max(${CENTER_MIN_PX}px, min(1.05rem, ${share}cqi))` };
}

/** value × 10000 ÷ sum rounded half up, or null when the sum is not positive. */
export function shareOfSum(value: number, sum: number): number | null {
  if (sum <= 0) return null;
  return Math.floor((2 * value * 10000 + sum) / (2 * sum));
}

export function Donut({
  slices,
  height = 224,
  hoveredKey = null,
  onHover,
  selectedKey = null,
  onSelect,
  centerLabel,
  centerText,
  sliceTitle,
  format = formatMoney,
}: DonutProps) {
  const size = height;
  const outer = (size / 2) * 0.92;
  const inner = (size / 2) * 0.66;
  const sum = slices.reduce((s, x) => s + Math.max(0, x.value), 0);
  const arcs = pie<DonutSlice>()
    .value((s) => Math.max(0, s.value))
    .sort(null)
    .padAngle(slices.length > 1 ? GAP : 0)(slices);
  const shape = arc<PieArcDatum<DonutSlice>>().innerRadius(inner).cornerRadius(4);
  const focusKey = hoveredKey ?? selectedKey;
  const focus = slices.find((s) => s.key === focusKey);
  const share = focus ? shareOfSum(focus.value, sum) : null;
  return (
    <div class="vm-donut" style={{ height: `${height}px`, width: `${size}px` }} aria-hidden="true">
      <svg width={size} height={size} viewBox={`${-size / 2} ${-size / 2} ${size} ${size}`} focusable="false">
        <g class="vm-chart-fade">
          {arcs.map((a) => {
            const lit = hoveredKey === a.data.key;
            const dim = hoveredKey !== null && !lit;
            return (
              <path
                key={a.data.key}
                d={shape.outerRadius(lit ? outer + 6 : outer)(a) ?? ''}
                class="vm-donut-slice"
                style={{ fill: a.data.color, stroke: CHART_COLORS.sliceBorder, strokeWidth: 1, opacity: dim ? 0.32 : 1 }}
                onMouseEnter={() => onHover?.(a.data.key)}
                onMouseLeave={() => onHover?.(null)}
                onClick={() => onSelect?.(a.data.key)}
              />
            );
          })}
        </g>
      </svg>
      <div class="vm-donut-center">
        {focus ? (
          <>
            <span class="vm-donut-center-label">
              <span class="vm-chart-dot" style={{ background: focus.color }} />
              <span class="vm-ellipsis">{sliceTitle ? sliceTitle(focus) : focus.name}</span>
            </span>
            <span class="vm-donut-center-value vm-money" style={fittedValue(format(focus.value))}>
              {format(focus.value)}
            </span>
            {share !== null && <span class="vm-donut-center-share">{formatPercentBp(share)}</span>}
          </>
        ) : (
          <>
            {centerLabel && <span class="vm-donut-center-label">{centerLabel}</span>}
            {centerText && (
              <span class="vm-donut-center-value vm-money" style={fittedValue(centerText)}>
                {centerText}
              </span>
            )}
          </>
        )}
      </div>
    </div>
  );
}

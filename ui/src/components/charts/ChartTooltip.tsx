// The card shown over a chart while a point is hovered: an optional title, one line per visible
// series and an optional footer whose value is coloured by its sign.
import type { ComponentChildren } from 'preact';
import { formatMoney } from '../../lib/format';

export interface TooltipLine {
  name: string;
  color: string;
  value: number;
}

export interface TooltipFooter {
  label: string;
  value: number;
}

interface ChartTooltipProps {
  title?: ComponentChildren;
  lines: TooltipLine[];
  footer?: TooltipFooter;
  /** How values are written; the full money format by default. */
  format?: (value: number) => string;
  /** Where the card stands inside the chart's box, in pixels from its top left corner. */
  x: number;
  y: number;
  /** The box's width, so that the card turns to the left near the right edge. */
  boxWidth: number;
}

export function ChartTooltip({ title, lines, footer, format = formatMoney, x, y, boxWidth }: ChartTooltipProps) {
  const toLeft = x > boxWidth / 2;
  const style = {
    top: `${Math.max(0, y)}px`,
    ...(toLeft ? { right: `${Math.max(0, boxWidth - x + 12)}px` } : { left: `${x + 12}px` }),
  };
  const tone = footer && footer.value > 0 ? 'vm-income' : footer && footer.value < 0 ? 'vm-expense' : '';
  return (
    <div class="vm-chart-tooltip" style={style}>
      {title && <div class="vm-chart-tooltip-title">{title}</div>}
      {lines.map((line) => (
        <div class="vm-chart-tooltip-line" key={line.name}>
          <span class="vm-chart-dot" style={{ background: line.color }} />
          <span class="vm-chart-tooltip-name">{line.name}</span>
          <span class="vm-money vm-chart-tooltip-value">{format(line.value)}</span>
        </div>
      ))}
      {footer && (
        <div class="vm-chart-tooltip-line vm-chart-tooltip-footer">
          <span class="vm-chart-tooltip-name">{footer.label}</span>
          <span class={`vm-money vm-chart-tooltip-value ${tone}`}>{format(footer.value)}</span>
        </div>
      )}
    </div>
  );
}

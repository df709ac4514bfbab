// A small area line of a list of numbers, without axes.
import { scaleLinear } from 'd3-scale';
import { area, line } from 'd3-shape';
import { useId } from 'preact/hooks';
import { AreaGradient } from './parts';
import { CHART_COLORS } from './colors';
import { useWidth } from './useWidth';

interface SparklineProps {
  values: number[];
  color?: string;
  height?: number;
}

export function Sparkline({ values, color = CHART_COLORS.balance, height = 40 }: SparklineProps) {
  const [ref, width] = useWidth<HTMLDivElement>(120);
  const gradient = useId();
  if (values.length < 2) return <div class="vm-sparkline" style={{ height: `${height}px` }} aria-hidden="true" />;
  const min = Math.min(...values);
  const max = Math.max(...values);
  const x = scaleLinear().domain([0, values.length - 1]).range([1, width - 1]);
  const y = scaleLinear().domain(min === max ? [min - 1, max + 1] : [min, max]).range([height - 2, 2]);
  const points = values.map((v, i) => [x(i), y(v)] as [number, number]);
  const path = line()(points) ?? '';
  const fill = area().y0(height)(points) ?? '';
  return (
    <div ref={ref} class="vm-sparkline" style={{ height: `${height}px` }} aria-hidden="true">
      <svg width={width} height={height} focusable="false">
        <AreaGradient id={gradient} color={color} topOpacity={0.25} />
        <path d={fill} style={{ fill: `url(#${gradient})` }} />
        <path d={path} style={{ fill: 'none', stroke: color, strokeWidth: 1.75 }} />
      </svg>
    </div>
  );
}

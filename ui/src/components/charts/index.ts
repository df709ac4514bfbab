// The chart kit: SVG pieces drawn with d3-scale and d3-shape, hidden from screen readers (every
// page gives the same figures in a table), coloured with theme variables so that they follow light
// and dark mode, animated for 450 ms unless the system asks for reduced motion.
//
// - CHART_COLORS: the colour roles; categoryColor (lib/periods) for category lists.
// - ChartTooltip: the hover card (title, one line per series, a footer coloured by sign).
// - BarCursor, LineCursor, AreaGradient, XTicks, YTicks: the pieces of the axes and of hovering;
//   moneyTicks labels a money axis so that no two ticks read the same.
// - Legend + useHiddenSeries: chips that hide and show series ("Esconder …" / "Mostrar …").
// - Donut, Sparkline, ProgressRing, ShareBar, AreaChart.
// - pointXs, pointTicks, useHoveredPoint, AreaSeries: the pieces of a series over a row of points,
//   for a chart AreaChart does not fit (the forecast's).
// IncomeExpenseChart is imported from its own module, so that it loads with the pages using it.
export { AXIS_TEXT_STYLE, CHART_ANIMATION_MS, CHART_COLORS, type ChartColorRole } from './colors';
export { ChartTooltip, type TooltipFooter, type TooltipLine } from './ChartTooltip';
export { AreaGradient, BarCursor, LineCursor, XTicks, YTicks, moneyTicks } from './parts';
export { Legend, type LegendSeries, useHiddenSeries } from './Legend';
export { Donut, type DonutSlice, shareOfSum } from './Donut';
export { Sparkline } from './Sparkline';
export { ProgressRing, type RingTone } from './ProgressRing';
export { ShareBar } from './ShareBar';
export { AreaChart, type AreaPoint, type DashedSeries } from './AreaChart';
export { AreaSeries, pointTicks, pointXs, useHoveredPoint } from './series';
export { useWidth } from './useWidth';

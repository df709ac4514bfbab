// A legend whose chips hide and show their series. The hidden set belongs to the chart.
import { useState } from 'preact/hooks';
import './charts.css';

export interface LegendSeries {
  key: string;
  label: string;
  color: string;
  /** Drawn as a dashed line: the chip shows a short dash instead of a dot. */
  dashed?: boolean;
}

/** The set of hidden series of a chart, empty at first, and the toggle of one of them. */
export function useHiddenSeries(): [ReadonlySet<string>, (key: string) => void] {
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const toggle = (key: string) =>
    setHidden((now) => {
      const next = new Set(now);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  return [hidden, toggle];
}

interface LegendProps {
  series: LegendSeries[];
  hidden: ReadonlySet<string>;
  onToggle: (key: string) => void;
}

export function Legend({ series, hidden, onToggle }: LegendProps) {
  return (
    <div class="vm-chart-legend">
      {series.map((s) => {
        const off = hidden.has(s.key);
        const title = `${off ? 'Mostrar' : 'Esconder'} ${s.label}`;
        return (
          <button
            key={s.key}
            type="button"
            class={`vm-chart-chip${off ? ' vm-chart-chip-off' : ''}`}
            title={title}
            aria-label={title}
            aria-pressed={!off}
            onClick={() => onToggle(s.key)}
          >
            {s.dashed ? (
              <span class="vm-chart-dash" style={{ borderColor: s.color }} />
            ) : (
              <span class="vm-chart-dot" style={{ background: s.color }} />
            )}
            <span class="vm-chart-chip-label">{s.label}</span>
          </button>
        );
      })}
    </div>
  );
}

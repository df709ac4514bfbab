// A thin bar whose width is a share in basis points, over the muted track.
import { progressPercent } from '../../lib/format';
import './charts.css';

export function ShareBar({ shareBp, color }: { shareBp: number | null | undefined; color: string }) {
  return (
    <span class="vm-share-bar" aria-hidden="true">
      <span class="vm-share-bar-fill" style={{ width: `${progressPercent(shareBp)}%`, background: color }} />
    </span>
  );
}

// How much of a card's limit is in use: a bar and the line of limit, used and available.
import { TriangleAlert } from 'lucide-preact';
import type { CardSummary } from '../../api/cards';
import { MONEY } from '../../components/markers';
import { formatMoney } from '../../lib/format';
import { usageTone, usedShare } from './cardText';

export function UsageBar({ card }: { card: CardSummary }) {
  const tone = usageTone(card);
  // Without a limit the bar stays empty, whatever the card owes.
  const width = card.creditLimit <= 0 ? 0 : tone === 'over' ? 100 : usedShare(card.used, card.creditLimit);
  return (
    <span class="vm-card-usage">
      <span class="vm-usage-track" role="presentation">
        <span class={`vm-usage-fill vm-usage-${tone}`} style={{ width: `${width}%` }} />
      </span>
      <span class="vm-usage-line">
        {'Limite '}
        <span class={MONEY}>{formatMoney(card.creditLimit)}</span>
        {' · usado '}
        <span class={MONEY}>{formatMoney(card.used)}</span>
        {' · disponível '}
        <span class={MONEY}>{formatMoney(card.available)}</span>
        {card.overLimit && (
          <span class="vm-expense vm-usage-over">
            {' '}
            <TriangleAlert size={13} aria-hidden="true" /> acima do limite
          </span>
        )}
      </span>
    </span>
  );
}

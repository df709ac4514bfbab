// The three notices stacked: the cards, the spending and the planned entries whose date has come.
import { CardNotices } from './CardNotices';
import { OverdueBanner } from './OverdueBanner';
import { SpendingNotice } from './SpendingNotice';

export function Notices({ onSettled }: { onSettled?: () => void }) {
  return (
    <div class="vm-notices">
      <CardNotices />
      <SpendingNotice />
      <OverdueBanner onSettled={onSettled} />
    </div>
  );
}

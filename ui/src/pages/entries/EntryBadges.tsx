// The badges of an entry's project, receipts and family division, after its description.
import { FolderOpen, Paperclip, Users } from 'lucide-preact';
import type { TransactionView } from '../../api/transactions';

export function EntryBadges({ entry: e }: { entry: TransactionView }) {
  return (
    <>
      {e.projectName && (
        <span class="vm-entry-badge vm-entry-badge-icon">
          <FolderOpen size={12} aria-hidden="true" />
          {e.projectName}
        </span>
      )}
      {e.attachmentCount > 0 && (
        <span class="vm-entry-mark" title="Com comprovante" aria-label="Com comprovante" role="img">
          <Paperclip size={13} aria-hidden="true" />
          {e.attachmentCount > 1 && <span aria-hidden="true">{e.attachmentCount}</span>}
        </span>
      )}
      {e.shared && (
        <span class="vm-entry-mark" title="Dividido com a família" aria-label="Dividido com a família" role="img">
          <Users size={13} aria-hidden="true" />
        </span>
      )}
    </>
  );
}

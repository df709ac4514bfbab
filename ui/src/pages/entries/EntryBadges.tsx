// The badges after an entry's description: its project, its receipts, whether it is shared with
// the family, and its tags.
import { FolderOpen, Paperclip, Users } from 'lucide-preact';
import type { TransactionView } from '../../api/transactions';

export function EntryBadges({ entry: e }: { entry: TransactionView }) {
  return (
    <>
      {e.projectName && (
        <span class="vm-entry-badge vm-entry-project">
          <FolderOpen size={12} aria-hidden="true" />
          {e.projectName}
        </span>
      )}
      {e.attachmentCount > 0 && (
        <span class="vm-entry-badge vm-entry-attachments" title="Com comprovante" aria-label="Com comprovante">
          <Paperclip size={12} aria-hidden="true" />
          {e.attachmentCount > 1 && e.attachmentCount}
        </span>
      )}
      {e.shared && (
        <span class="vm-entry-badge vm-entry-shared" title="Dividido com a família" aria-label="Dividido com a família">
          <Users size={12} aria-hidden="true" />
        </span>
      )}
      {e.tags.map((t) => (
        <span key={t.id} class="vm-entry-badge vm-entry-tag">
          {t.name}
        </span>
      ))}
    </>
  );
}

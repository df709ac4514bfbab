// The state of an invoice as a coloured badge; a closed invoice that its credits cover reads as
// settled.
import type { InvoiceStatus } from '../../api/cards';
import { STATUS_LABELS } from './cardText';

export function StatusBadge({ status, settled = false }: { status: InvoiceStatus; settled?: boolean }) {
  if (settled) return <span class="vm-invoice-badge vm-invoice-paid">Quitada</span>;
  return <span class={`vm-invoice-badge vm-invoice-${status}`}>{STATUS_LABELS[status]}</span>;
}

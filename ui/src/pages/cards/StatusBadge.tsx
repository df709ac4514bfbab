// The state of an invoice as a coloured badge.
import type { InvoiceStatus } from '../../api/cards';
import { STATUS_LABELS } from './cardText';

export function StatusBadge({ status }: { status: InvoiceStatus }) {
  return <span class={`vm-invoice-badge vm-invoice-${status}`}>{STATUS_LABELS[status]}</span>;
}

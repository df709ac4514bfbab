import { formatPercentBp } from '../../lib/format';

/** A signed percentage coloured by its sign; "—" when missing. */
export function SignedPercent({ bp }: { bp: number | null }) {
  const tone = bp === null ? '' : bp > 0 ? 'vm-income' : bp < 0 ? 'vm-expense' : '';
  return <span class={tone || undefined}>{formatPercentBp(bp, { signed: true })}</span>;
}

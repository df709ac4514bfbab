import { formatMoney } from '../lib/format';

/** An amount marked as money: tabular figures, blurred in privacy mode, coloured by sign. */
export function Money({ value, signed = false, class: extra }: { value: number; signed?: boolean; class?: string }) {
  const tone = value < 0 ? 'vm-expense' : signed && value > 0 ? 'vm-income' : '';
  const text = `${signed && value > 0 ? '+' : ''}${formatMoney(value)}`;
  return <span class={['vm-money', tone, extra].filter(Boolean).join(' ')}>{text}</span>;
}

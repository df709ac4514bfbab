// A card invoice's reference month in short: "2025-03" → "mar/2025".
const SHORT = ['jan', 'fev', 'mar', 'abr', 'mai', 'jun', 'jul', 'ago', 'set', 'out', 'nov', 'dez'];

/** "YYYY-MM" as "mar/2025"; any other text unchanged. */
export function shortMonthLabel(month: string): string {
  const found = /^(\d{4})-(\d{2})$/.exec(month);
  const name = found ? SHORT[Number(found[2]) - 1] : undefined;
  return found && name ? `${name}/${found[1]}` : month;
}

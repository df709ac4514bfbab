// Commands of the tools page besides the reports: the current CDI and the saved 50/30/20 groups.
import type { MoneySplit } from '../lib/moneySplit';
import { call } from '../lib/transport';

export const toolsCommands = {
  /** The yearly CDI in basis points, or null when the online rates do not have it. */
  currentCdiAnnual: () => call<number | null>('current_cdi_annual', {}),
  getMoneySplit: () => call<MoneySplit>('get_money_split', {}),
  /** Saves the whole map and answers it as stored. */
  setMoneySplit: (groups: MoneySplit) => call<MoneySplit>('set_money_split', { groups }),
};

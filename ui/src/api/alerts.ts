// The categories whose spending this month is well above their usual.
import { call } from '../lib/transport';

export interface SpendingAlert {
  /** Null for the entries without a category. */
  categoryId: string | null;
  name: string;
  color: string | null;
  spent: number;
  typical: number;
  aboveBp: number;
  /** How many months with spending the usual was taken over. */
  months: number;
}

export const alertCommands = {
  spending: (today: string) => call<SpendingAlert[]>('spending_alerts', { today }),
};

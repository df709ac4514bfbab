// The state of the online features and the refresh of the quotes of investments with a quote
// code. `refresh_quotes` is answered by the shell itself and goes under its own name.
import { call } from '../lib/transport';
import type { OnlineStatus } from './types';

export interface QuotesRefresh {
  errors: string[];
}

export const onlineData = {
  status: () => call<OnlineStatus[]>('online_status'),
  refreshQuotes: (today: string) => call<QuotesRefresh>('refresh_quotes', { today }),
};

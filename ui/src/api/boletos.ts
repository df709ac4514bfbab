// Boletos: the reading of a pasted line or barcode and the planned expense made from it.
import { call } from '../lib/transport';
import type { TransactionView } from './transactions';

/** What a boleto says; `code` is its typeable line, digits only. */
export interface BoletoReading {
  kind: 'bank' | 'collection';
  code: string;
  /** The line written in its usual groups. */
  formatted: string;
  /** Centavos; null when the boleto carries no value. */
  amount: number | null;
  dueDate: string | null;
  bankCode: string | null;
  /** The bank, or the segment of a utility or tax boleto. */
  issuer: string | null;
  /** "{descrição} (dd/mm/aaaa)" of an entry already made with this code. */
  duplicateOf: string | null;
}

export interface BoletoInput {
  code: string;
  description: string;
  amount: number;
  dueDate: string;
  accountId: string;
  categoryId: string;
  allowDuplicate: boolean;
}

export const boletoCommands = {
  read: (code: string, today: string) => call<BoletoReading>('read_boleto', { code, today }),
  create: (input: BoletoInput, today: string) => call<TransactionView>('create_boleto', { input, today }),
};

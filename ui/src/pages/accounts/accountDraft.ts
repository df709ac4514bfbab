// What the account forms hold while the user types, their checks and the inputs they send.
// Pure: the page renders and sends; everything decided about the texts lives here.
import type { AccountInput, AccountType, AccountView, BenefitKind } from '../../api/accounts';
import { formatMoney, parseMoney } from '../../lib/format';
import { parseDate } from '../../lib/dates';

/** The types a form offers, in this order; "Vale" only while editing a benefit account. */
export const ACCOUNT_TYPES: readonly { value: AccountType; label: string }[] = [
  { value: 'checking', label: 'Conta corrente' },
  { value: 'digital', label: 'Conta digital' },
  { value: 'savings', label: 'Poupança' },
  { value: 'cash', label: 'Dinheiro' },
  { value: 'wallet', label: 'Carteira digital' },
  { value: 'investment', label: 'Conta investimento' },
  { value: 'other', label: 'Outra' },
  { value: 'benefit', label: 'Vale' },
];

export const BENEFIT_KINDS: readonly { value: BenefitKind; label: string; short: string }[] = [
  { value: 'meal', label: 'Vale-refeição', short: 'VR' },
  { value: 'food', label: 'Vale-alimentação', short: 'VA' },
  { value: 'flex', label: 'Flexível / multibenefício', short: 'Benefício' },
  { value: 'fuel', label: 'Vale-combustível', short: 'Combustível' },
  { value: 'other', label: 'Outro vale', short: 'Vale' },
];

export const BENEFIT_PROVIDERS = [
  'Pluxee',
  'Alelo',
  'VR',
  'Ticket',
  'Flash',
  'Caju',
  'iFood Benefícios',
  'Swile',
  'Sólides',
] as const;

export const BALANCE_MESSAGE = 'Informe o saldo inicial em reais, por exemplo 1.234,56 ou -50,00.';
export const DATE_MESSAGE = 'Informe uma data válida para o saldo inicial.';
export const BENEFIT_BALANCE_MESSAGE = 'Informe o saldo atual em reais, por exemplo 312,40.';

/** The label of a type; any type outside the list reads "Outra". */
export function typeLabel(type: string): string {
  return ACCOUNT_TYPES.find((t) => t.value === type)?.label ?? 'Outra';
}

/** The label of a benefit kind; any other kind reads "Vale". */
export function benefitKindLabel(kind: string | null): string {
  return BENEFIT_KINDS.find((k) => k.value === kind)?.label ?? 'Vale';
}

/** The name a new benefit account follows until typed in: "VR Alelo", or "VR" alone. */
export function benefitAutoName(kind: BenefitKind, provider: string): string {
  const short = BENEFIT_KINDS.find((k) => k.value === kind)?.short ?? 'Vale';
  const trimmed = provider.trim();
  return trimmed ? `${short} ${trimmed}` : short;
}

/** The text a field holds: null and blanks become nothing. */
function orNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

export interface AccountDraft {
  name: string;
  institution: string;
  type: AccountType;
  /** "" for nobody. */
  owner: string;
  initialBalance: string;
  initialBalanceDate: string;
  benefitKind: BenefitKind;
  benefitProvider: string;
}

export function newAccountDraft(today: string): AccountDraft {
  return {
    name: '',
    institution: '',
    type: 'checking',
    owner: '',
    initialBalance: '0,00',
    initialBalanceDate: today,
    benefitKind: 'meal',
    benefitProvider: '',
  };
}

/** The draft of an account being edited; the balance as money text without the symbol. */
export function accountDraftFrom(account: AccountView): AccountDraft {
  const known = ACCOUNT_TYPES.some((t) => t.value === account.type);
  return {
    name: account.name,
    institution: account.institution ?? '',
    type: known ? account.type : 'other',
    owner: account.ownerUserId ?? '',
    initialBalance: formatMoney(account.initialBalance, { symbol: false }),
    initialBalanceDate: account.initialBalanceDate,
    benefitKind: BENEFIT_KINDS.some((k) => k.value === account.benefitKind)
      ? (account.benefitKind as BenefitKind)
      : 'other',
    benefitProvider: account.benefitProvider ?? '',
  };
}

export type Checked = { error: string } | { input: AccountInput };

/** The form's checks in order (balance, date), then the input it sends. */
export function checkAccountDraft(draft: AccountDraft): Checked {
  const balance = parseMoney(draft.initialBalance);
  if (balance === undefined) return { error: BALANCE_MESSAGE };
  const date = parseDate(draft.initialBalanceDate);
  if (date === undefined) return { error: DATE_MESSAGE };
  const benefit = draft.type === 'benefit';
  return {
    input: {
      name: draft.name,
      institution: orNull(draft.institution),
      type: draft.type,
      ownerUserId: draft.owner || null,
      initialBalance: balance,
      initialBalanceDate: date,
      benefitKind: benefit ? draft.benefitKind : null,
      benefitProvider: benefit ? orNull(draft.benefitProvider) : null,
    },
  };
}

export interface BenefitDraft {
  kind: BenefitKind;
  provider: string;
  /** What the user typed in "Nome", or null while the name follows the kind and provider. */
  typedName: string | null;
  balance: string;
  owner: string;
}

export function newBenefitDraft(): BenefitDraft {
  return { kind: 'meal', provider: '', typedName: null, balance: '0,00', owner: '' };
}

/** The name shown in the field: the typed one, or the automatic one. */
export function benefitName(draft: BenefitDraft): string {
  return draft.typedName ?? benefitAutoName(draft.kind, draft.provider);
}

/** The check of the benefit form, then the input: opened today, no institution. */
export function checkBenefitDraft(draft: BenefitDraft, today: string): Checked {
  const balance = parseMoney(draft.balance);
  if (balance === undefined) return { error: BENEFIT_BALANCE_MESSAGE };
  return {
    input: {
      name: benefitName(draft),
      institution: null,
      type: 'benefit',
      ownerUserId: draft.owner || null,
      initialBalance: balance,
      initialBalanceDate: today,
      benefitKind: draft.kind,
      benefitProvider: orNull(draft.provider),
    },
  };
}

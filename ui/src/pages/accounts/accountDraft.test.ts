import { describe, expect, it } from 'vitest';
import type { AccountView } from '../../api/accounts';
import {
  BALANCE_MESSAGE,
  BENEFIT_BALANCE_MESSAGE,
  DATE_MESSAGE,
  accountDraftFrom,
  benefitKindLabel,
  benefitName,
  checkAccountDraft,
  checkBenefitDraft,
  newAccountDraft,
  newBenefitDraft,
  typeLabel,
} from './accountDraft';

const account: AccountView = {
  id: 'a1',
  name: 'Conta Itaú',
  institution: 'Itaú',
  type: 'checking',
  ownerUserId: 'u1',
  initialBalance: -123456,
  initialBalanceDate: '2025-03-01',
  currentBalance: -123456,
  active: true,
  benefitKind: null,
  benefitProvider: null,
};

describe('account form', () => {
  it('checks the balance, then the date, and sends trimmed or null texts', () => {
    const draft = { ...newAccountDraft('2025-03-10'), name: ' Conta ', institution: '  ' };
    expect(checkAccountDraft({ ...draft, initialBalance: '12,345', initialBalanceDate: 'x' })).toEqual({
      error: BALANCE_MESSAGE,
    });
    expect(checkAccountDraft({ ...draft, initialBalanceDate: '2025-02-30' })).toEqual({ error: DATE_MESSAGE });
    expect(checkAccountDraft({ ...draft, initialBalance: '-50,00', benefitProvider: 'Alelo' })).toEqual({
      input: {
        name: ' Conta ',
        institution: null,
        type: 'checking',
        ownerUserId: null,
        initialBalance: -5000,
        initialBalanceDate: '2025-03-10',
        benefitKind: null,
        benefitProvider: null,
      },
    });
  });

  it('fills an edited account, balance as money text without the symbol', () => {
    const draft = accountDraftFrom(account);
    expect(draft.initialBalance).toBe('−1.234,56');
    expect(draft.owner).toBe('u1');
    expect(draft.institution).toBe('Itaú');
    const vale = accountDraftFrom({ ...account, type: 'benefit', benefitKind: 'food', benefitProvider: ' Caju ' });
    const checked = checkAccountDraft(vale);
    expect('input' in checked && checked.input.benefitKind).toBe('food');
    expect('input' in checked && checked.input.benefitProvider).toBe('Caju');
  });

  it('labels types and kinds, unknown ones as "Outra" and "Vale"', () => {
    expect(typeLabel('savings')).toBe('Poupança');
    expect(typeLabel('crypto')).toBe('Outra');
    expect(benefitKindLabel('meal')).toBe('Vale-refeição');
    expect(benefitKindLabel('gift')).toBe('Vale');
    expect(benefitKindLabel(null)).toBe('Vale');
  });
});

describe('benefit form', () => {
  it('names the vale after the kind and the provider until a name is typed', () => {
    const draft = newBenefitDraft();
    expect(benefitName(draft)).toBe('VR');
    expect(benefitName({ ...draft, provider: ' Alelo ' })).toBe('VR Alelo');
    expect(benefitName({ ...draft, kind: 'food', provider: 'Caju' })).toBe('VA Caju');
    expect(benefitName({ ...draft, provider: 'Alelo', typedName: 'Meu vale' })).toBe('Meu vale');
  });

  it('checks the balance and opens the account today', () => {
    const draft = { ...newBenefitDraft(), provider: 'Alelo' };
    expect(checkBenefitDraft({ ...draft, balance: 'abc' }, '2025-03-10')).toEqual({ error: BENEFIT_BALANCE_MESSAGE });
    expect(checkBenefitDraft({ ...draft, balance: '312,40' }, '2025-03-10')).toEqual({
      input: {
        name: 'VR Alelo',
        institution: null,
        type: 'benefit',
        ownerUserId: null,
        initialBalance: 31240,
        initialBalanceDate: '2025-03-10',
        benefitKind: 'meal',
        benefitProvider: 'Alelo',
      },
    });
  });
});

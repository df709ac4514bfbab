import { describe, expect, it } from 'vitest';
import {
  CURRENT_MESSAGE,
  INDEXER_MESSAGE,
  INVESTED_MESSAGE,
  PRICE_MESSAGE,
  APPLICATION_DATE_MESSAGE,
  benchmarkText,
  checkTargets,
  spanStart,
  targetSum,
  checkDividendDraft,
  checkInvestmentDraft,
  checkMovementDraft,
  defaultDividendCategory,
  newInvestmentDraft,
  quoteWhen,
  shareBp,
  typeColor,
  typeLabel,
} from './investmentDraft';

const base = { ...newInvestmentDraft(), name: ' CDB Banco ', invested: '1.000,00', current: '1.050,00' };

describe('investment form check', () => {
  it.each([
    [{ invested: '' }, INVESTED_MESSAGE],
    [{ invested: '-1' }, INVESTED_MESSAGE],
    [{ current: 'abc' }, CURRENT_MESSAGE],
    [{ averagePrice: '1,234' }, PRICE_MESSAGE],
    [{ applicationDate: '2025-02-30' }, APPLICATION_DATE_MESSAGE],
    [{ indexer: 'cdi' as const, indexerPercent: '0' }, INDEXER_MESSAGE],
    [{ indexer: 'selic' as const, indexerPercent: 'x' }, INDEXER_MESSAGE],
  ])('refuses %o', (change, message) => {
    expect(checkInvestmentDraft({ ...base, ...change })).toEqual({ error: message });
  });

  it('sends blanks as null and reads the indexer percentage as basis points', () => {
    const checked = checkInvestmentDraft({ ...base, indexer: 'cdi', indexerPercent: '110,50', quantity: '  ' });
    expect(checked).toEqual({
      input: {
        name: 'CDB Banco',
        institution: null,
        type: 'cdb',
        quantity: null,
        averagePrice: null,
        investedAmount: 100000,
        currentValue: 105000,
        applicationDate: null,
        responsibleUserId: null,
        indexer: 'cdi',
        indexerPercentBp: 11050,
        quoteSymbol: null,
      },
    });
    const quoted = checkInvestmentDraft({ ...base, quoteSymbol: ' petr4 ', quantity: '0,12345678' });
    expect(quoted).toMatchObject({ input: { quoteSymbol: 'PETR4', quantity: '0,12345678', indexerPercentBp: null } });
  });
});

describe('movement and dividend checks', () => {
  it('names the movement in its message and sends no account as null', () => {
    const draft = { amount: '', date: '2025-03-15', accountId: '', quantity: '' };
    expect(checkMovementDraft(draft, 'deposit')).toEqual({ error: 'Informe o valor da aplicação em reais.' });
    expect(checkMovementDraft(draft, 'redeem')).toEqual({ error: 'Informe o valor do resgate em reais.' });
    expect(checkMovementDraft({ ...draft, amount: '10', date: 'x' }, 'deposit')).toEqual({ error: 'Informe uma data válida.' });
    expect(checkMovementDraft({ ...draft, amount: '10' }, 'redeem')).toEqual({
      input: { amount: 1000, date: '2025-03-15', accountId: null, quantity: null },
    });
  });

  it('checks a dividend in order', () => {
    const draft = { kind: 'dividend' as const, amount: '10', date: '2025-03-15', accountId: '', categoryId: '' };
    expect(checkDividendDraft({ ...draft, amount: '0' })).toEqual({ error: 'Informe o valor do provento em reais.' });
    expect(checkDividendDraft(draft)).toEqual({ error: 'Escolha a conta onde o provento entrou.' });
    expect(checkDividendDraft({ ...draft, accountId: 'a' })).toEqual({ error: 'Escolha a categoria de receita.' });
  });

  it('picks the first category that looks like investment income', () => {
    const c = (id: string, name: string) => ({ id, name, kind: 'income', parentId: null, active: true });
    expect(defaultDividendCategory([c('1', 'Salário'), c('2', 'PROVENTOS'), c('3', 'Investimentos')])).toBe('2');
    expect(defaultDividendCategory([c('1', 'Salário')])).toBeNull();
  });
});

describe('row texts', () => {
  it('labels unknown types as others', () => {
    expect(typeLabel('lci_lca')).toBe('LCI/LCA');
    expect(typeLabel('poupanca')).toBe('Outros');
    expect(typeColor('poupanca')).toBe(typeColor('other'));
  });

  it('computes the share of a type, 0 for an empty portfolio', () => {
    expect(shareBp(210000, 300000)).toBe(7000);
    expect(shareBp(0, 0)).toBe(0);
  });

  it('tells the time of a quote fetched today and the date otherwise, reading UTC', () => {
    const now = new Date(2025, 2, 15, 18, 0);
    const at = new Date(2025, 2, 15, 13, 5).toISOString().replace('Z', '');
    expect(quoteWhen(at, now)).toBe('às 13:05');
    const yesterday = new Date(2025, 2, 14, 13, 5).toISOString();
    expect(quoteWhen(yesterday, now)).toBe('em 14/03/2025');
  });
});

describe('returns and targets', () => {
  it.each([
    [{ cdiBp: 50, percentOfCdiBp: 20000, realGainBp: null }, 'CDI +0,50%'],
    [{ cdiBp: 100, percentOfCdiBp: 11200, realGainBp: -30 }, '112,00% do CDI · real -0,30%'],
    [{ cdiBp: null, percentOfCdiBp: null, realGainBp: 120 }, 'real +1,20%'],
    [{ cdiBp: null, percentOfCdiBp: null, realGainBp: null }, null],
  ])('writes the benchmark of %o', (period, text) => {
    expect(benchmarkText(period)).toBe(text);
  });

  it('starts a span back by whole months, clamping the day', () => {
    expect(spanStart('2025-03-31', 1)).toBe('2025-02-28');
    expect(spanStart('2025-03-15', 12)).toBe('2024-03-15');
    expect(spanStart('2025-03-15', null)).toBeNull();
  });

  it('reads targets as basis points and refuses an unreadable one', () => {
    expect(targetSum({ cdb: '60', stock: '30', reit: 'abc' })).toBe(9000);
    expect(checkTargets({ cdb: '12,5', stock: '0', reit: ' ' })).toEqual({ targets: [{ type: 'cdb', percentBp: 1250 }] });
    expect(checkTargets({ cdb: '60', stock: 'abc' })).toEqual({ error: 'Percentual inválido em Ações.' });
    expect(checkTargets({ cdb: '-5' })).toEqual({ error: 'Percentual inválido em CDB.' });
    expect(checkTargets({})).toEqual({ targets: [] });
  });
});

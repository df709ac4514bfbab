import { describe, expect, it } from 'vitest';
import { capitalizeFirst, cardLabel, errorText, initials } from './text';
import { IpcError } from './transport';

describe('names and error texts', () => {
  it.each([
    ['Maria da Silva', 'MS'],
    ['ana', 'A'],
    ['  élio   brás ', 'ÉB'],
    ['   ', ''],
    ['', ''],
  ])('initials(%j) → %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it('upper-cases only the first character', () => {
    expect(capitalizeFirst('senha errada')).toBe('Senha errada');
    expect(capitalizeFirst('ótimo dia')).toBe('Ótimo dia');
    expect(capitalizeFirst('')).toBe('');
  });

  it('shows the message of what was thrown, first letter upper-cased', () => {
    expect(errorText(new IpcError('INVALID_INPUT', 'senha errada'))).toBe('Senha errada');
    expect(errorText(new Error('falhou'))).toBe('Falhou');
    expect(errorText('texto solto')).toBe('Texto solto');
    expect(errorText(42)).toBe('42');
  });

  it.each([
    ['Roxinho', 'Cartão Roxinho'],
    ['Cartão Nubank', 'Cartão Nubank'],
    ['CARTAO Inter', 'CARTAO Inter'],
    ['cartão', 'cartão'],
    ['Cartão-Presente', 'Cartão-Presente'],
    ['Cartãozinho da Bia', 'Cartão Cartãozinho da Bia'],
    ['Carta Branca', 'Cartão Carta Branca'],
  ])('cardLabel(%j) → %j', (name, expected) => {
    expect(cardLabel(name)).toBe(expected);
  });
});

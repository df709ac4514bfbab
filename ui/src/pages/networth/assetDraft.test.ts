import { describe, expect, it } from 'vitest';
import {
  FORM_VALUE_ERROR,
  assetDraftFrom,
  assetTypeLabel,
  barWidths,
  checkAssetDraft,
  newAssetDraft,
  readAssetValue,
} from './assetDraft';

describe('asset value', () => {
  it.each([
    ['45.000,00', 4500000],
    ['0', 0],
    [' 1234,5 ', 123450],
    ['abc', undefined],
    ['', undefined],
    ['-1,00', undefined],
  ])('%j reads %j', (text, value) => {
    expect(readAssetValue(text)).toBe(value);
  });

  it('sends the typed form and refuses an unreadable value', () => {
    expect(checkAssetDraft({ ...newAssetDraft(), name: 'Carro', value: 'abc' })).toEqual({ error: FORM_VALUE_ERROR });
    expect(checkAssetDraft({ name: 'Casa', type: 'real_estate', value: '350.000,00', responsible: '' })).toEqual({
      input: { name: 'Casa', type: 'real_estate', currentValue: 35000000, responsibleUserId: null },
    });
    expect(checkAssetDraft({ name: 'Moto', type: 'vehicle', value: '1', responsible: 'u1' })).toMatchObject({
      input: { responsibleUserId: 'u1' },
    });
  });

  it('starts editing from the asset, an unknown kind as "Outro"', () => {
    const draft = assetDraftFrom({
      id: 'a',
      name: 'Barco',
      type: 'boat',
      currentValue: 4250000,
      responsibleUserId: null,
      active: true,
    });
    expect(draft).toEqual({ name: 'Barco', type: 'other', value: '42.500,00', responsible: '' });
    expect(assetTypeLabel('boat')).toBe('Outro');
    expect(assetTypeLabel('real_estate')).toBe('Imóvel');
  });
});

describe('history bars', () => {
  it.each([
    [[100, -200, 50], [50, 100, 25]],
    [[0, 0], [0, 0]],
    [[-300], [100]],
    [[1, 3], [33, 100]],
  ])('%j gives %j', (nets, widths) => {
    expect(barWidths(nets)).toEqual(widths);
  });
});

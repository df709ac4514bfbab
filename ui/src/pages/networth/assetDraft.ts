// The asset form as typed, its checks and the labels of the kinds of asset.
import type { AssetInput, AssetType, AssetView } from '../../api/assets';
import { formatMoney, parseMoney } from '../../lib/format';

export const ASSET_TYPES: readonly { value: AssetType; label: string }[] = [
  { value: 'vehicle', label: 'Veículo' },
  { value: 'real_estate', label: 'Imóvel' },
  { value: 'other', label: 'Outro' },
];

/** The label of a kind; any kind not known here reads "Outro". */
export function assetTypeLabel(type: string): string {
  return ASSET_TYPES.find((t) => t.value === type)?.label ?? 'Outro';
}

export interface AssetDraft {
  name: string;
  type: AssetType;
  value: string;
  responsible: string;
}

export const FORM_VALUE_ERROR = 'Informe o valor atual em reais, por exemplo 45.000,00.';
export const NEW_VALUE_ERROR = 'Informe o novo valor em reais, por exemplo 42.500,00.';

export function newAssetDraft(): AssetDraft {
  return { name: '', type: 'vehicle', value: '', responsible: '' };
}

export function assetDraftFrom(asset: AssetView): AssetDraft {
  const type = ASSET_TYPES.some((t) => t.value === asset.type) ? (asset.type as AssetType) : 'other';
  return {
    name: asset.name,
    type,
    value: formatMoney(asset.currentValue, { symbol: false }),
    responsible: asset.responsibleUserId ?? '',
  };
}

/** A typed value in centavos, or undefined when it does not read or is negative. */
export function readAssetValue(text: string): number | undefined {
  const value = parseMoney(text);
  return value === undefined || value < 0 ? undefined : value;
}

export function checkAssetDraft(draft: AssetDraft): { input: AssetInput } | { error: string } {
  const currentValue = readAssetValue(draft.value);
  if (currentValue === undefined) return { error: FORM_VALUE_ERROR };
  return {
    input: {
      name: draft.name,
      type: draft.type,
      currentValue,
      responsibleUserId: draft.responsible === '' ? null : draft.responsible,
    },
  };
}

/** Width of a history month's bar in percent of the largest |net|; 0 for all when it is 0. */
export function barWidths(nets: number[]): number[] {
  const largest = Math.max(0, ...nets.map((n) => Math.abs(n)));
  return nets.map((n) => (largest === 0 ? 0 : Math.round((Math.abs(n) / largest) * 100)));
}

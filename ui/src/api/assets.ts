// The family's other assets (vehicles, real estate and the like). Every command answers the
// refreshed list with the total of the active ones.
import { call } from '../lib/transport';

export type AssetType = 'vehicle' | 'real_estate' | 'other';

export interface AssetView {
  id: string;
  name: string;
  type: string;
  currentValue: number;
  responsibleUserId: string | null;
  active: boolean;
}

export interface AssetList {
  assets: AssetView[];
  activeTotal: number;
}

export interface AssetInput {
  name: string;
  type: AssetType;
  currentValue: number;
  responsibleUserId: string | null;
}

export const assetCommands = {
  list: () => call<AssetList>('list_assets'),
  create: (input: AssetInput) => call<AssetList>('create_asset', { input }),
  update: (id: string, input: AssetInput) => call<AssetList>('update_asset', { id, input }),
  updateValue: (id: string, currentValue: number) => call<AssetList>('update_asset_value', { id, currentValue }),
  archive: (id: string) => call<AssetList>('archive_asset', { id }),
  reactivate: (id: string) => call<AssetList>('reactivate_asset', { id }),
  remove: (id: string) => call<AssetList>('delete_asset', { id }),
};

// The family's other assets: the last answered list. Every change keeps the list it answers; a
// failed action leaves the store as it was.
import { signal } from '@preact/signals';
import { type AssetInput, type AssetList, assetCommands } from '../api/assets';
import { inOrder } from '../lib/inOrder';

/** The assets and the total of the active ones; null until loaded. */
export const overview = signal<AssetList | null>(null);

// A load answered after a change must not bring back the list from before it.
const inSendingOrder = inOrder();
const keep = (answer: Promise<AssetList>) => inSendingOrder(answer, (value) => (overview.value = value));

export const load = () => keep(assetCommands.list());
export const create = (input: AssetInput) => keep(assetCommands.create(input));
export const update = (id: string, input: AssetInput) => keep(assetCommands.update(id, input));
export const updateValue = (id: string, currentValue: number) => keep(assetCommands.updateValue(id, currentValue));
export const archive = (id: string) => keep(assetCommands.archive(id));
export const reactivate = (id: string) => keep(assetCommands.reactivate(id));
export const remove = (id: string) => keep(assetCommands.remove(id));

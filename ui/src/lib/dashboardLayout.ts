// The dashboard's arrangement: which blocks it shows, in which order and at which size, how that
// is stored with the data (texts such as "resumo:l") and how the blocks fall into rows.

export type BlockId =
  | 'alertas'
  | 'resumo'
  | 'vencimentos'
  | 'orcamento'
  | 'categorias'
  | 'metas'
  | 'patrimonio'
  | 'assinaturas'
  | 'projetos'
  | 'previsao';

export type BlockSize = 's' | 'm' | 'l';

export interface LayoutItem {
  block: BlockId;
  size: BlockSize;
}

export interface BlockInfo {
  id: BlockId;
  title: string;
  size: BlockSize;
  inDefault: boolean;
}

/** Every block, in the order of the full list. */
export const BLOCKS: readonly BlockInfo[] = [
  { id: 'alertas', title: 'Alertas', size: 'l', inDefault: true },
  { id: 'resumo', title: 'Resumo do mês', size: 'l', inDefault: true },
  { id: 'vencimentos', title: 'Próximos vencimentos', size: 'm', inDefault: true },
  { id: 'orcamento', title: 'Orçamento do mês', size: 'm', inDefault: true },
  { id: 'categorias', title: 'Para onde foi o dinheiro', size: 's', inDefault: true },
  { id: 'metas', title: 'Metas', size: 's', inDefault: true },
  { id: 'patrimonio', title: 'Patrimônio líquido', size: 's', inDefault: true },
  { id: 'assinaturas', title: 'Assinaturas', size: 'm', inDefault: false },
  { id: 'projetos', title: 'Projetos ativos', size: 'm', inDefault: false },
  { id: 'previsao', title: 'Previsão de saldo', size: 'l', inDefault: true },
];

const BY_ID = new Map(BLOCKS.map((b) => [b.id, b]));

export const SIZES: readonly { size: BlockSize; short: string; label: string }[] = [
  { size: 's', short: 'P', label: 'Pequeno' },
  { size: 'm', short: 'M', label: 'Médio' },
  { size: 'l', short: 'G', label: 'Grande' },
];

/** Columns of the grid on wide screens, and how many each size spans. */
export const GRID_COLUMNS = 6;
export const SIZE_SPAN: Record<BlockSize, number> = { s: 2, m: 3, l: 6 };

export function blockInfo(id: BlockId): BlockInfo {
  return BY_ID.get(id)!;
}

export function isBlockId(text: string): text is BlockId {
  return BY_ID.has(text as BlockId);
}

/** Every block of the full list but the subscriptions and the projects, at its default size. */
export function defaultLayout(): LayoutItem[] {
  return BLOCKS.filter((b) => b.inDefault).map((b) => ({ block: b.id, size: b.size }));
}

/**
 * The layout of the stored list: unknown and repeated blocks are skipped, a missing or unknown
 * size takes the block's default. Nothing stored, a list that is not one, or a list that leaves
 * no block (an older version stored hiding everything as an empty list) gives the default.
 */
export function readLayout(stored: unknown): LayoutItem[] {
  if (!Array.isArray(stored)) return defaultLayout();
  const taken = new Set<BlockId>();
  const layout: LayoutItem[] = [];
  for (const text of stored) {
    if (typeof text !== 'string') continue;
    const at = text.indexOf(':');
    const block = at < 0 ? text : text.slice(0, at);
    const size = at < 0 ? '' : text.slice(at + 1);
    if (!isBlockId(block) || taken.has(block)) continue;
    taken.add(block);
    layout.push({ block, size: size === 's' || size === 'm' || size === 'l' ? size : blockInfo(block).size });
  }
  return layout.length > 0 ? layout : defaultLayout();
}

/**
 * What is sent as `blocks`: "bloco:tamanho" texts in order, or null for an empty layout, which
 * removes the stored one so that the next visit shows the default.
 */
export function storedForm(layout: readonly LayoutItem[]): string[] | null {
  return layout.length > 0 ? layout.map((item) => `${item.block}:${item.size}`) : null;
}

/**
 * The columns each block spans on the 6-column grid: a block that does not fit in what is left
 * of its row starts a new one, and the last block of each row is widened to the row's end.
 * s, s, m, l gives 2, 4, 6, 6.
 */
export function placeRows(sizes: readonly BlockSize[]): number[] {
  const spans: number[] = [];
  let used = 0;
  for (const size of sizes) {
    const span = SIZE_SPAN[size];
    if (used > 0 && used + span > GRID_COLUMNS) {
      spans[spans.length - 1] += GRID_COLUMNS - used;
      used = 0;
    }
    spans.push(span);
    used += span;
    if (used === GRID_COLUMNS) used = 0;
  }
  if (used > 0) spans[spans.length - 1] += GRID_COLUMNS - used;
  return spans;
}

/** The blocks of the full list that the layout does not show, in the full list's order. */
export function hiddenBlocks(layout: readonly LayoutItem[]): BlockId[] {
  const shown = new Set(layout.map((item) => item.block));
  return BLOCKS.filter((b) => !shown.has(b.id)).map((b) => b.id);
}

/** The layout with the block added at the end at its default size (unchanged when present). */
export function addBlock(layout: readonly LayoutItem[], block: BlockId): LayoutItem[] {
  if (layout.some((item) => item.block === block)) return [...layout];
  return [...layout, { block, size: blockInfo(block).size }];
}

export function removeBlock(layout: readonly LayoutItem[], block: BlockId): LayoutItem[] {
  return layout.filter((item) => item.block !== block);
}

export function resizeBlock(layout: readonly LayoutItem[], block: BlockId, size: BlockSize): LayoutItem[] {
  return layout.map((item) => (item.block === block ? { block, size } : item));
}

/** The layout with the block at position `from` moved to position `to` (both clamped). */
export function moveBlock(layout: readonly LayoutItem[], from: number, to: number): LayoutItem[] {
  const next = [...layout];
  if (from < 0 || from >= next.length) return next;
  const target = Math.min(Math.max(to, 0), next.length - 1);
  const [item] = next.splice(from, 1);
  next.splice(target, 0, item);
  return next;
}

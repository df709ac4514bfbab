// Marks read by the style sheet. Spread the attribute objects onto an element:
// <button {...ownerOnly}>: hidden from a signed-in member;
// <section {...familyOnly}>: hidden in personal use;
// class={SELECTABLE}: text the user may need to copy (elsewhere text cannot be selected).
export const ownerOnly = { 'data-owner-only': '' } as const;
export const familyOnly = { 'data-family-only': '' } as const;
export const SELECTABLE = 'vm-selectable';

// Marks read by the style sheet. Spread the attribute objects onto an element:
// <button {...ownerOnly}>: hidden from a signed-in member;
// <section {...familyOnly}>: hidden in personal use;
// <div {...noPrint}>: left out of printing;
// class={SELECTABLE}: text the user may need to copy (elsewhere text cannot be selected);
// class={MONEY}: an amount, blurred in privacy mode (the Money display carries it already).
export const ownerOnly = { 'data-owner-only': '' } as const;
export const familyOnly = { 'data-family-only': '' } as const;
export const noPrint = { 'data-no-print': '' } as const;
/** The header and the menu: printing leaves them out. */
export const frameMark = { 'data-vm-frame': '' } as const;
export const SELECTABLE = 'vm-selectable';
export const MONEY = 'vm-money';

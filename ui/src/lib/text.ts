import { IpcError } from './transport';

function firstUpper(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const char = String.fromCodePoint(first);
  return char.toLocaleUpperCase('pt-BR') + text.slice(char.length);
}

/** The first character upper-cased, the rest unchanged. */
export function capitalizeFirst(text: string): string {
  return firstUpper(text);
}

/**
 * A card as the interface names it: "Cartão {nome}", or the name alone when it already begins
 * with the word "cartão" (any case, with or without the accent), so that "Cartão Nubank" is never
 * shown as "Cartão Cartão Nubank".
 */
export function cardLabel(name: string): string {
  const folded = name.trimStart().normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase('pt-BR');
  return /^cartao(?![\p{L}\p{N}])/u.test(folded) ? name : `Cartão ${name}`;
}

/** "Maria da Silva" → "MS"; one word gives one letter; a blank name gives "". */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/u).filter(Boolean);
  if (words.length === 0) return '';
  const first = String.fromCodePoint(words[0].codePointAt(0)!);
  const last = words.length > 1 ? String.fromCodePoint(words[words.length - 1].codePointAt(0)!) : '';
  return (first + last).toLocaleUpperCase('pt-BR');
}

/** The text shown for a failure: the message of what was thrown, first letter upper-cased. */
export function errorText(error: unknown): string {
  let text: string;
  if (error instanceof IpcError || error instanceof Error) text = error.message;
  else text = String(error);
  return firstUpper(text);
}

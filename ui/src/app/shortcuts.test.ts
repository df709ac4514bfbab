import { describe, expect, it } from 'vitest';
import { shortcutOf } from './shortcuts';

const key = (k: string, mods: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}) => ({
  key: k,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...mods,
});

describe('keyboard shortcuts', () => {
  it.each([
    [key('n', { ctrlKey: true }), false, 'new-entry'],
    [key('N', { ctrlKey: true }), true, 'new-entry'],
    [key('N', { ctrlKey: true, shiftKey: true }), false, null],
    [key('n', { ctrlKey: true, altKey: true }), false, null],
    [key('k', { ctrlKey: true }), false, 'search'],
    [key('k', { ctrlKey: true }), true, 'search'],
    [key('/'), false, 'search'],
    [key('/'), true, null],
    [key('/', { ctrlKey: true }), false, null],
    [key('n'), false, null],
    [key('k'), false, null],
  ])('%j (in a text field: %j) → %j', (event, inField, expected) => {
    expect(shortcutOf(event, inField)).toBe(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { storedCollapsed } from './layout';
import { storedIdleMinutes } from './privacy';

describe('display state read from storage', () => {
  it.each([
    ['1', 1400, true],
    ['0', 800, false],
    [null, 1023, true],
    [null, 1024, false],
    ['x', 800, true],
  ])('menu %j at %d px: collapsed %j', (stored, width, expected) => {
    expect(storedCollapsed(stored, width)).toBe(expected);
  });

  it.each([
    [null, 10],
    ['', 10],
    ['abc', 10],
    ['0', 0],
    ['1', 1],
    [' 5 ', 5],
    ['30', 30],
  ])('idle minutes %j → %d', (stored, minutes) => {
    expect(storedIdleMinutes(stored)).toBe(minutes);
  });
});

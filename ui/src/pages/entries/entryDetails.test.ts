import { describe, expect, it } from 'vitest';
import { changedLater, equalShares, fileSize, stampText } from './entryDetails';

describe('entry details', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1,0 MB'],
    [1572864, '1,5 MB'],
    [10485760, '10,0 MB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(fileSize(bytes)).toBe(text);
  });

  it('shows stamps in local time and compares them by the minute', () => {
    // The tests run in São Paulo's time zone (UTC−3).
    expect(stampText('2025-03-05T13:07:00.000Z')).toBe('05/03/2025 às 10:07');
    expect(stampText('ontem')).toBe('ontem');
    expect(changedLater('2025-03-05T13:07:00.000Z', '2025-03-05T13:07:30.000Z')).toBe(false);
    expect(changedLater('2025-03-05T13:07:00.000Z', '2025-03-05T13:08:01.000Z')).toBe(true);
    expect(changedLater('ontem', '2025-03-05T13:08:01.000Z')).toBe(false);
    expect(changedLater('2025-03-05T13:07:00.000Z', null)).toBe(false);
  });

  it('divides equally, the first member taking the centavos left over', () => {
    expect(equalShares(10001, 3)).toEqual([3335, 3333, 3333]);
    expect(equalShares(10000, 2)).toEqual([5000, 5000]);
    expect(equalShares(1, 3)).toEqual([1, 0, 0]);
  });
});

import { describe, expect, it } from 'vitest';
import { dropEarly, startEarly, takeEarly } from './early';

describe('early reads', () => {
  it('gives the started answer to the first taker only, and reads again after it or after a drop', async () => {
    let reads = 0;
    const read = () => Promise.resolve(++reads);
    startEarly('a', read);
    startEarly('a', read); // already waiting: not read twice
    expect(reads).toBe(1);
    expect(await takeEarly('a', read)).toBe(1);
    expect(await takeEarly('a', read)).toBe(2);
    startEarly('a', read);
    dropEarly(['a']);
    expect(await takeEarly('a', read)).toBe(4);
  });

  it('hands a failure to its taker, and a failure nobody takes goes unreported', async () => {
    startEarly('b', () => Promise.reject(new Error('recusado')));
    await expect(takeEarly('b', () => Promise.resolve('outro'))).rejects.toThrow('recusado');
    startEarly('c', () => Promise.reject(new Error('ninguém pega')));
    dropEarly(['c']);
  });
});

import { describe, expect, it } from 'vitest';
import { baseName } from './files';

describe('file helpers', () => {
  it.each([
    ['/home/ana/extrato.ofx', 'extrato.ofx'],
    ['C:\\Users\\Ana\\extrato.csv', 'extrato.csv'],
    ['C:\\pasta/misturada\\arquivo.xlsx', 'arquivo.xlsx'],
    ['sem-pasta.txt', 'sem-pasta.txt'],
  ])('baseName(%j) → %j', (path, name) => {
    expect(baseName(path)).toBe(name);
  });
});

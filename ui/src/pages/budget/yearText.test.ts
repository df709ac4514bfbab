import { describe, expect, it } from 'vitest';
import { averageOf, cellOf, divideFill, fieldsTotal, readYear, repeatFill } from './yearText';

describe('year form', () => {
  it('divides the year giving the first months the centavos left over', () => {
    expect(divideFill(11)).toEqual([...Array(11).fill('0,01'), '0,00']);
    expect(divideFill(10000)).toEqual([...Array(4).fill('8,34'), ...Array(8).fill('8,33')]);
    expect(repeatFill(150000)[11]).toBe('1.500,00');
  });

  it("rounds last year's monthly average up to whole reais", () => {
    expect([averageOf(100001), averageOf(120000), averageOf(1)]).toEqual([8400, 10000, 100]);
  });

  it('sends blanks as null and names the first unreadable month', () => {
    expect(readYear(Array(12).fill(''))).toEqual({ amounts: Array(12).fill(null) });
    const fields = ['1,00', '', 'abc', '-1', ...Array(8).fill('0')];
    expect(readYear(fields)).toEqual({ error: 'Valor inválido em março.' });
    expect(readYear(['', '', '', '-1', ...Array(8).fill('')])).toEqual({ error: 'Valor inválido em abril.' });
    expect(fieldsTotal(fields)).toBe(100);
  });
});

describe('year grid cell', () => {
  it('marks seasonal plans and shows unplanned spending muted', () => {
    expect(cellOf({ budgeted: null, seasonal: 0, spent: 0, pending: 0 })).toMatchObject({ planned: '—', plannedMuted: true, spent: null });
    expect(cellOf({ budgeted: null, seasonal: 120000, spent: 0, pending: 0 })).toMatchObject({ planned: '1,2 mil', seasonalMark: true });
    expect(cellOf({ budgeted: null, seasonal: 0, spent: 95000, pending: 0 })).toMatchObject({ spent: '950', overrun: false });
    expect(cellOf({ budgeted: 0, seasonal: 0, spent: 100, pending: 0 })).toMatchObject({ planned: '0', overrun: true });
    expect(cellOf({ budgeted: 50000, seasonal: 0, spent: 40000, pending: 0 }).overrun).toBe(false);
  });
});

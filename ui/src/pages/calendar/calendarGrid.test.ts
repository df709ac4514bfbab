import { describe, expect, it } from 'vitest';
import { chosenDayIn, dayLabel, itemAmount, itemCount, monthCells, shortNet } from './calendarGrid';

const item = (amount: number | null) => ({ kind: 'expense', state: 'done' as const, label: 'x', detail: null, amount });

describe('calendar grid', () => {
  it('fills whole weeks starting on Sunday', () => {
    const feb2026 = monthCells('2026-02');
    expect(feb2026).toHaveLength(28);
    expect(feb2026[0]).toBe('2026-02-01');
    expect(feb2026.at(-1)).toBe('2026-02-28');
    // March 2025 starts on a Saturday and ends on a Monday.
    const mar2025 = monthCells('2025-03');
    expect(mar2025.slice(0, 7)).toEqual([null, null, null, null, null, null, '2025-03-01']);
    expect(mar2025).toHaveLength(42);
    expect(mar2025.slice(-7)).toEqual(['2025-03-30', '2025-03-31', null, null, null, null, null]);
    expect(monthCells('2024-02').filter(Boolean)).toHaveLength(29);
  });

  it('words the days and the amounts', () => {
    expect(itemCount(1)).toBe('1 item');
    expect(itemCount(2)).toBe('2 itens');
    expect(dayLabel('2025-03-05', 0)).toBe('05/03/2025');
    expect(dayLabel('2025-03-05', 3)).toBe('05/03/2025: 3 itens');
    expect(itemAmount(item(null))).toBe('valor da parcela');
    expect(itemAmount(item(0))).toBe('entre contas');
    expect(itemAmount(item(-12345))).toBe('−R$ 123,45');
    expect(itemAmount(item(500000))).toBe('+R$ 5.000,00');
  });

  it('chooses today only in its own month', () => {
    expect(chosenDayIn('2025-03', '2025-03-15')).toBe('2025-03-15');
    expect(chosenDayIn('2025-04', '2025-03-15')).toBeNull();
  });
});

describe('shortNet', () => {
  it.each([
    [140000, '+1,4 mil'],
    [-140000, '−1,4 mil'],
    [-95000, '−950'],
    [825050, '+8,3 mil'],
    [123456789, '+1,2 mi'],
  ])('%i → %s', (centavos, label) => {
    expect(shortNet(centavos)).toBe(label);
  });
});

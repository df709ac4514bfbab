import { describe, expect, it } from 'vitest';
import { attachmentUsageText, backupFileName, backupSizeText, backupTimeText, localStampText } from './format';

describe('settings texts', () => {
  it('shows backup sizes in the largest unit, one decimal only when needed', () => {
    const cases: [number, string][] = [
      [0, '0 B'],
      [1023, '1023 B'],
      [1024, '1 KB'],
      [1536, '1,5 KB'],
      [2097152, '2 MB'],
      [1572864, '1,5 MB'],
      [1073741824, '1 GB'],
      [5 * 1099511627776, '5120 GB'],
    ];
    for (const [bytes, text] of cases) expect(backupSizeText(bytes), String(bytes)).toBe(text);
  });

  it('takes the digits of a backup time as they are', () => {
    expect(backupTimeText('2025-03-10T14:05:09.123')).toBe('10/03/2025 às 14:05');
    expect(backupTimeText('ontem')).toBe('ontem');
  });

  it('writes the attachment usage', () => {
    expect(attachmentUsageText(undefined)).toBe('—');
    expect(attachmentUsageText([0, 0])).toBe('nenhum');
    expect(attachmentUsageText([1, 524288])).toBe('1 arquivo, 0,5 MB (dentro do banco e dos backups)');
    expect(attachmentUsageText([3, 1572864])).toBe('3 arquivos, 1,5 MB (dentro do banco e dos backups)');
  });

  it('shows database stamps in local time', () => {
    expect(localStampText('2026-03-10T15:04:00.000Z')).toBe('10/03/2026 às 12:04');
    expect(localStampText('2026-03-10T02:30:00Z')).toBe('09/03/2026 às 23:30');
    expect(localStampText('2026-03-10T15:04:00')).toBe('10/03/2026 às 12:04');
    expect(localStampText('sem data')).toBe('sem data');
    expect(localStampText('2026-13-45T99:99:00Z')).toBe('2026-13-45T99:99:00Z');
  });

  it('names the copies after the day', () => {
    expect(backupFileName('2025-03-10', false)).toBe('valmora-backup-2025-03-10.db');
    expect(backupFileName('2025-03-10', true)).toBe('valmora-backup-2025-03-10.vmcrypt');
  });
});

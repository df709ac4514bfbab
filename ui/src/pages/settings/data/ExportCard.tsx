// "Exportar lançamentos": the entries of a period written by the native side to an Excel workbook
// or a CSV file placed with the save dialog.
import { useState } from 'preact/hooks';
import { Download } from 'lucide-preact';
import type { ExportFormat } from '../../../api/importer';
import { Button } from '../../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../../components/Card';
import { ErrorLine } from '../../../components/ErrorLine';
import { Field, Input, Select } from '../../../components/Field';
import { SELECTABLE } from '../../../components/markers';
import { useAction } from '../../../lib/action';
import { formatDate, today } from '../../../lib/dates';
import { saveFileAs } from '../../../lib/files';
import { EXPORT_PRESETS, type ExportPreset, exportFileName, exportPeriod, exportedText } from './exportPeriod';
import './data.css';

const FORMAT_FILTERS: Record<ExportFormat, { name: string; extensions: string[] }> = {
  xlsx: { name: 'Planilha do Excel', extensions: ['xlsx'] },
  csv: { name: 'CSV', extensions: ['csv'] },
};

export function ExportCard() {
  const [preset, setPreset] = useState<ExportPreset>('thisMonth');
  const [period, setPeriod] = useState(() => exportPeriod('thisMonth', today())!);
  const [format, setFormat] = useState<ExportFormat>('xlsx');
  const [includeCancelled, setIncludeCancelled] = useState(false);
  const [saved, setSaved] = useState<{ count: number; where: string } | null>(null);
  const action = useAction();

  // A preset recomputes both dates; "Escolher datas" keeps those of the preset before.
  const choose = (next: ExportPreset) => {
    setPreset(next);
    const dates = exportPeriod(next, today());
    if (dates) setPeriod(dates);
  };
  const complete = period.from !== '' && period.to !== '';

  const send = () => {
    setSaved(null);
    void action.run(async () => {
      const done = await saveFileAs<number>({
        command: 'export_transactions',
        args: { filter: { from: period.from, to: period.to, includeCancelled }, format },
        defaultName: exportFileName(period.from, period.to, format),
        filters: [FORMAT_FILTERS[format]],
      });
      if (done) setSaved({ count: done.result, where: done.where });
    });
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>Exportar lançamentos</CardTitle>
        <CardDescription>Uma planilha com os lançamentos do período, para abrir no Excel ou enviar ao contador.</CardDescription>
      </CardHeader>
      <CardContent>
        <div class="vm-export-period">
          <Field label="Período" id="exportar-periodo">
            <Select
              id="exportar-periodo"
              value={preset}
              onChange={(event) => choose((event.currentTarget as HTMLSelectElement).value as ExportPreset)}
            >
              {EXPORT_PRESETS.map((p) => (
                <option key={p.value} value={p.value}>
                  {p.label}
                </option>
              ))}
            </Select>
          </Field>
          {complete && (
            <span class="vm-export-range" aria-live="polite">
              {formatDate(period.from)} a {formatDate(period.to)}
            </span>
          )}
        </div>
        {preset === 'custom' && (
          <div class="vm-import-grid">
            <Field label="De" id="exportar-de">
              <Input
                id="exportar-de"
                type="date"
                value={period.from}
                onInput={(event) => setPeriod({ ...period, from: (event.currentTarget as HTMLInputElement).value })}
              />
            </Field>
            <Field label="Até" id="exportar-ate">
              <Input
                id="exportar-ate"
                type="date"
                value={period.to}
                onInput={(event) => setPeriod({ ...period, to: (event.currentTarget as HTMLInputElement).value })}
              />
            </Field>
          </div>
        )}
        <fieldset class="vm-export-format">
          <legend class="vm-sr-only">Formato</legend>
          {(['xlsx', 'csv'] as const).map((value) => (
            <label key={value} class="vm-export-choice">
              <input type="radio" name="exportar-formato" value={value} checked={format === value} onChange={() => setFormat(value)} />
              {value === 'xlsx' ? 'Planilha do Excel (.xlsx)' : 'CSV'}
            </label>
          ))}
          <label class="vm-export-choice">
            <input
              type="checkbox"
              checked={includeCancelled}
              onChange={(event) => setIncludeCancelled((event.currentTarget as HTMLInputElement).checked)}
            />
            Incluir cancelados
          </label>
        </fieldset>
        <div class="vm-settings-inline">
          <Button disabled={action.busy || !complete} onClick={send}>
            <Download size={16} aria-hidden="true" /> Exportar…
          </Button>
        </div>
        <ErrorLine text={action.error} />
        {saved && (
          <p class="vm-settings-status" role="status">
            {exportedText(saved.count)} para <span class={`${SELECTABLE} vm-settings-path`}>{saved.where}</span>
          </p>
        )}
      </CardContent>
    </Card>
  );
}

// "Importar extrato": a CSV or OFX file from the bank, its columns mapped for CSV, the account or
// card invoice it goes to and the fallback categories, a preview that classifies every line, and
// the import once the preview is confirmed. Nothing is written before that.
import { useEffect, useRef, useState } from 'preact/hooks';
import { FileUp, LoaderCircle } from 'lucide-preact';
import {
  type CsvLayout,
  type ImportFileInfo,
  type ImportPreview,
  type ImportResult,
  type ImportTarget,
  importCommands,
} from '../../../api/importer';
import { Button } from '../../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../../components/Card';
import { ErrorLine } from '../../../components/ErrorLine';
import { Field, Select } from '../../../components/Field';
import { MONEY } from '../../../components/markers';
import { useAction } from '../../../lib/action';
import { formatDate } from '../../../lib/dates';
import { type PickedFile, pickFile } from '../../../lib/files';
import { formatMoney } from '../../../lib/format';
import { href } from '../../../lib/router';
import * as accounts from '../../../stores/accounts';
import * as cards from '../../../stores/cards';
import { categories, loadCategories } from '../../../stores/categories';
import { CheckRow } from '../shared';
import {
  STATUS_LABELS,
  categoryChoices,
  columnLabel,
  defaultCategory,
  lastPart,
  partText,
  previewSummary,
  previewTotal,
  readingText,
  resultText,
  runLabel,
  startingLayout,
  toConfirm,
  withAmountColumn,
  withSeparateColumns,
} from './importText';
import './data.css';

const STATEMENT_FILTER = { name: 'Extrato (CSV ou OFX)', extensions: ['csv', 'ofx', 'txt'] };

// The preview's lines shown at once: a statement of any size is shown a part at a time, so the page
// never holds nor draws more than this many rows.
const PREVIEW_PART = 200;

const EMPTY_TARGET: ImportTarget = { accountId: '', creditCardId: null, incomeCategoryId: '', expenseCategoryId: '' };

/** The value of a choice of "Importar para": "conta:{id}", "cartao:{id}" or "". */
function targetValue(t: ImportTarget): string {
  if (t.creditCardId) return `cartao:${t.creditCardId}`;
  return t.accountId ? `conta:${t.accountId}` : '';
}

function CategorySelect({
  id,
  label,
  kind,
  value,
  onChange,
}: {
  id: string;
  label: string;
  kind: 'income' | 'expense';
  value: string;
  onChange: (id: string) => void;
}) {
  const choices = categoryChoices(categories.value ?? [], kind);
  return (
    <Field label={label} id={id}>
      <Select id={id} value={value} onChange={(event) => onChange((event.currentTarget as HTMLSelectElement).value)}>
        {choices.length === 0 && <option value="">Cadastre categorias antes</option>}
        {choices.map((c) => (
          <option key={c.id} value={c.id}>
            {c.label}
          </option>
        ))}
      </Select>
    </Field>
  );
}

function ColumnEditor({
  info,
  layout,
  separate,
  onChange,
}: {
  info: Extract<ImportFileInfo, { format: 'csv' }>;
  layout: CsvLayout;
  /** Credit and debit in columns of their own, instead of one signed amount. */
  separate: boolean;
  onChange: (layout: CsvLayout, separate: boolean) => void;
}) {
  const options = info.columns.map((name, i) => (
    <option key={i} value={String(i)}>
      {columnLabel(name, i)}
    </option>
  ));
  const column = (
    id: string,
    label: string,
    value: number | null,
    change: (v: number | null) => CsvLayout,
    optional = false,
  ) => (
    <Field label={label} id={id}>
      <Select
        id={id}
        value={value === null ? (optional ? '' : '0') : String(value)}
        onChange={(event) => {
          const text = (event.currentTarget as HTMLSelectElement).value;
          onChange(change(text === '' ? (optional ? null : 0) : Number(text)), separate);
        }}
      >
        {optional && <option value="">—</option>}
        {options}
      </Select>
    </Field>
  );
  return (
    <div class="vm-import-columns">
      <div class="vm-import-scroll" role="region" aria-label="Primeiras linhas do arquivo" tabIndex={0}>
        <table class="vm-import-table">
          <thead>
            <tr>
              {info.columns.map((name, i) => (
                <th key={i} scope="col">
                  {columnLabel(name, i)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {info.sample.slice(0, 5).map((cells, r) => (
              <tr key={r}>
                {cells.map((cell, i) => (
                  <td key={i}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div class="vm-import-grid">
        {column('importar-data', 'Data', layout.dateColumn, (v) => ({ ...layout, dateColumn: v ?? 0 }))}
        {column('importar-descricao', 'Descrição', layout.descriptionColumn, (v) => ({ ...layout, descriptionColumn: v ?? 0 }))}
        {separate ? (
          <>
            {column('importar-credito', 'Crédito', layout.creditColumn, (v) => ({ ...layout, creditColumn: v }), true)}
            {column('importar-debito', 'Débito', layout.debitColumn, (v) => ({ ...layout, debitColumn: v }), true)}
          </>
        ) : (
          column('importar-valor', 'Valor', layout.amountColumn, (v) => withAmountColumn(layout, v ?? 0))
        )}
      </div>
      <CheckRow
        checked={separate}
        title="Crédito e débito em colunas separadas"
        onChange={(on) => onChange(withSeparateColumns(layout, on), on)}
      />
      <CheckRow
        checked={layout.invertSign}
        title="Inverter sinal (gastos aparecem positivos no arquivo)"
        onChange={(on) => onChange({ ...layout, invertSign: on }, separate)}
      />
    </div>
  );
}

/** The parts of a preview longer than one part: where the shown lines are, and the way to the others. */
function PreviewParts({ preview, busy, onPart }: { preview: ImportPreview; busy: boolean; onPart: (offset: number) => void }) {
  const total = previewTotal(preview);
  if (total <= PREVIEW_PART) return null;
  const offset = preview.offset ?? 0;
  const last = lastPart(total, PREVIEW_PART);
  return (
    <nav class="vm-import-parts" aria-label="Partes da prévia">
      <span class="vm-import-part-text" aria-live="polite">
        {partText(preview)}
      </span>
      <div class="vm-import-part-buttons">
        <Button variant="outline" size="sm" disabled={busy || offset === 0} onClick={() => onPart(0)}>
          Primeiras
        </Button>
        <Button variant="outline" size="sm" disabled={busy || offset === 0} onClick={() => onPart(Math.max(0, offset - PREVIEW_PART))}>
          Anteriores
        </Button>
        <Button variant="outline" size="sm" disabled={busy || offset >= last} onClick={() => onPart(Math.min(last, offset + PREVIEW_PART))}>
          Próximas
        </Button>
        <Button variant="outline" size="sm" disabled={busy || offset >= last} onClick={() => onPart(last)}>
          Últimas
        </Button>
      </div>
    </nav>
  );
}

function PreviewTable({ preview }: { preview: ImportPreview }) {
  const scroller = useRef<HTMLDivElement>(null);
  // Another part starts at its first line.
  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [preview.offset]);
  return (
    <div ref={scroller} class="vm-import-scroll" role="region" aria-label="Prévia da importação" tabIndex={0}>
      <table class="vm-import-table vm-import-preview">
        <thead>
          <tr>
            <th scope="col">Linha</th>
            <th scope="col">Data</th>
            <th scope="col">Descrição</th>
            <th scope="col" class="vm-import-num">
              Valor
            </th>
            <th scope="col">Categoria</th>
            <th scope="col">Situação</th>
          </tr>
        </thead>
        <tbody>
          {preview.rows.map((row, i) => {
            const status = STATUS_LABELS[row.status];
            return (
              <tr key={`r${i}`}>
                <td>{row.line}</td>
                <td class="vm-import-nowrap">{formatDate(row.date)}</td>
                <td>{row.description}</td>
                <td class={`vm-import-num ${MONEY}${row.amount < 0 ? ' vm-expense' : ''}`}>{formatMoney(row.amount)}</td>
                <td>
                  {row.categoryName ?? ''}
                  {row.byRule && (
                    <span class="vm-import-badge" title="Escolhida por uma regra">
                      regra
                    </span>
                  )}
                  {row.byHistory && (
                    <span class="vm-import-badge" title="A categoria que você mais usou para esta descrição nos últimos 12 meses">
                      pelo histórico
                    </span>
                  )}
                </td>
                <td>
                  <span class={`vm-import-status vm-import-status-${status.tone}`}>{status.label}</span>
                  {row.reason && <span class="vm-import-reason"> {row.reason}</span>}
                  {row.matchedWith && <span class="vm-import-reason"> {row.matchedWith}</span>}
                </td>
              </tr>
            );
          })}
          {preview.unreadable.map((line, i) => (
            <tr key={`u${i}`}>
              <td>{line.line}</td>
              <td>—</td>
              <td>—</td>
              <td>—</td>
              <td>—</td>
              <td>
                <span class="vm-import-status vm-import-status-expense">Não lida</span>
                <span class="vm-import-reason"> {line.reason}</span>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function ImportCard() {
  const [file, setFile] = useState<PickedFile | null>(null);
  const [info, setInfo] = useState<ImportFileInfo | null>(null);
  const [layout, setLayout] = useState<CsvLayout | null>(null);
  const [separate, setSeparate] = useState(false);
  const [target, setTarget] = useState<ImportTarget>(EMPTY_TARGET);
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [result, setResult] = useState<ImportResult | null>(null);
  const action = useAction();
  // Changes with every choice of file, layout or target: an answer asked before one is dropped.
  const settings = useRef(0);
  // A long reading of the file (inspection, preview or run): its name and when it began.
  const [reading, setReading] = useState<{ name: string; since: number } | null>(null);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!reading) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [reading]);
  const whileReading = async <T,>(name: string, work: () => Promise<T>): Promise<T> => {
    const since = Date.now();
    setNow(since);
    setReading({ name, since });
    try {
      return await work();
    } finally {
      setReading(null);
    }
  };

  useEffect(() => {
    accounts.load().catch(() => undefined);
    loadCategories().catch(() => undefined);
    cards.load().catch(() => undefined);
  }, []);

  // The target is completed whenever the accounts or the categories change.
  const accountList = accounts.overview.value?.accounts;
  const categoryList = categories.value;
  const activeAccounts = (accountList ?? []).filter((a) => a.active);
  const activeCards = (cards.overview.value?.cards ?? []).filter((c) => c.active);
  useEffect(() => {
    setTarget((t) => ({
      ...t,
      accountId: t.creditCardId ? '' : t.accountId || activeAccounts[0]?.id || '',
      incomeCategoryId: t.incomeCategoryId || defaultCategory(categoryList ?? [], 'income'),
      expenseCategoryId: t.expenseCategoryId || defaultCategory(categoryList ?? [], 'expense'),
    }));
  }, [accountList, categoryList]);

  const changeLayout = (next: CsvLayout, split: boolean) => {
    settings.current += 1;
    setLayout(next);
    setSeparate(split);
    setPreview(null);
    setResult(null);
  };
  const changeTarget = (next: ImportTarget) => {
    settings.current += 1;
    setTarget(next);
    setPreview(null);
    setResult(null);
  };

  const choose = () =>
    action.run(async () => {
      const picked = await pickFile([STATEMENT_FILTER]);
      if (!picked) return;
      settings.current += 1;
      setPreview(null);
      setResult(null);
      const answer = await whileReading(picked.name, () => importCommands.inspect(picked.arg.path));
      setFile(picked);
      setInfo(answer);
      const start = startingLayout(answer);
      setLayout(start);
      setSeparate(start !== null && (start.creditColumn !== null || start.debitColumn !== null));
    });

  const canPreview =
    file !== null && target.expenseCategoryId !== '' && (target.creditCardId ? true : target.accountId !== '' && target.incomeCategoryId !== '');
  const card = target.creditCardId !== null && target.creditCardId !== '';
  // The preview's part from `offset`; the counts are always the whole file's.
  const showPreview = (offset = 0) =>
    action.run(async () => {
      if (!file) return;
      const asked = settings.current;
      setResult(null);
      const part = await whileReading(file.name, () => importCommands.preview(file.arg.path, layout, target, offset, PREVIEW_PART));
      if (asked === settings.current) setPreview(part);
    });
  const run = () =>
    action.run(async () => {
      if (!file) return;
      const done = await whileReading(file.name, () => importCommands.run(file.arg.path, layout, target));
      setResult(done);
      setPreview(null);
    });

  return (
    <Card>
      <CardHeader>
        <CardTitle>Importar extrato</CardTitle>
        <CardDescription>
          Arquivo CSV ou OFX baixado do banco. Nada é gravado antes da prévia; lançamentos que já existem são ignorados.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div class="vm-settings-inline vm-import-file">
          <Button variant="outline" disabled={action.busy} onClick={() => void choose()}>
            <FileUp size={16} aria-hidden="true" /> Escolher arquivo…
          </Button>
          {file && (
            <span class="vm-import-name" title={file.name}>
              {file.name}
              {info?.format === 'ofx' && <span class="vm-muted"> · OFX com {info.count} lançamentos</span>}
            </span>
          )}
        </div>

        {reading && (
          <p class="vm-settings-status vm-import-reading" role="status">
            <LoaderCircle size={16} class="vm-spin" aria-hidden="true" /> {readingText(reading.name, reading.since, now)}
          </p>
        )}

        {info?.format === 'csv' && layout && <ColumnEditor info={info} layout={layout} separate={separate} onChange={changeLayout} />}

        {file && (
          <>
            <div class="vm-import-grid">
              <Field label="Importar para" id="importar-destino">
                <Select
                  id="importar-destino"
                  value={targetValue(target)}
                  onChange={(event) => {
                    const value = (event.currentTarget as HTMLSelectElement).value;
                    if (value.startsWith('cartao:')) changeTarget({ ...target, accountId: '', creditCardId: value.slice(7) });
                    else changeTarget({ ...target, accountId: value.startsWith('conta:') ? value.slice(6) : '', creditCardId: null });
                  }}
                >
                  {activeAccounts.length === 0 && <option value="">Cadastre uma conta antes</option>}
                  <optgroup label="Extrato da conta">
                    {activeAccounts.map((a) => (
                      <option key={a.id} value={`conta:${a.id}`}>
                        {a.name}
                      </option>
                    ))}
                  </optgroup>
                  {activeCards.length > 0 && (
                    <optgroup label="Fatura do cartão">
                      {activeCards.map((c) => (
                        <option key={c.id} value={`cartao:${c.id}`}>
                          Fatura do {c.name}
                        </option>
                      ))}
                    </optgroup>
                  )}
                </Select>
              </Field>
              {card ? (
                <CategorySelect
                  id="importar-compras"
                  label="Categoria das compras"
                  kind="expense"
                  value={target.expenseCategoryId}
                  onChange={(id) => changeTarget({ ...target, expenseCategoryId: id })}
                />
              ) : (
                <>
                  <CategorySelect
                    id="importar-entradas"
                    label="Categoria das entradas"
                    kind="income"
                    value={target.incomeCategoryId}
                    onChange={(id) => changeTarget({ ...target, incomeCategoryId: id })}
                  />
                  <CategorySelect
                    id="importar-saidas"
                    label="Categoria das saídas"
                    kind="expense"
                    value={target.expenseCategoryId}
                    onChange={(id) => changeTarget({ ...target, expenseCategoryId: id })}
                  />
                </>
              )}
            </div>
            <p class="vm-settings-note">
              {card
                ? 'Fatura do cartão: compras já lançadas ficam conferidas, as novas viram compras ("PARC 03/10" vira as parcelas que faltam), créditos viram estorno e o pagamento da fatura é ignorado (ele é conferido pelo extrato da conta).'
                : 'Depois de importar, ajuste a categoria de cada lançamento em Lançamentos, se quiser.'}
            </p>
          </>
        )}

        {!preview && (
          <div class="vm-settings-inline">
            <Button disabled={action.busy || !canPreview} onClick={() => void showPreview()}>
              {action.busy && <LoaderCircle size={16} class="vm-spin" aria-hidden="true" />} Ver prévia
            </Button>
          </div>
        )}

        {preview && (
          <div class="vm-import-result">
            <p class="vm-import-summary">{previewSummary(preview, card)}</p>
            <p class="vm-settings-note">
              As regras de categorização decidem a categoria de cada linha nova; o que nenhuma regra pega vai para a categoria padrão. Tudo o
              que vem do extrato fica marcado como conferido. <a href={href('/configuracoes/regras')}>Gerenciar regras</a>
            </p>
            <PreviewTable preview={preview} />
            <PreviewParts preview={preview} busy={action.busy} onPart={(offset) => void showPreview(offset)} />
            <div class="vm-settings-inline">
              <Button disabled={action.busy || preview.newCount + toConfirm(preview) === 0} onClick={() => void run()}>
                {action.busy && <LoaderCircle size={16} class="vm-spin" aria-hidden="true" />} {runLabel(preview)}
              </Button>
              <Button
                variant="outline"
                disabled={action.busy}
                onClick={() => {
                  settings.current += 1;
                  setPreview(null);
                }}
              >
                Voltar
              </Button>
            </div>
          </div>
        )}

        {result && (
          <p class="vm-settings-status" role="status">
            {resultText(result, card)}
          </p>
        )}
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

// "/relatorios/ano-em-tabela": the family's income and expenses of one year as categories by month,
// with totals, averages, the year before and the change, the result and the savings rate; saved as
// a workbook. Loaded on its first visit.
import { useState } from 'preact/hooks';
import { ArrowLeft, ChevronDown, ChevronRight, FileDown, Sheet } from 'lucide-preact';
import {
  type AnnualStatement,
  type AnnualStatementRow,
  type AnnualStatementSection,
  exportAnnualStatement,
  yearReportCommands,
} from '../../api/reports';
import { Button } from '../../components/Button';
import { Card } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Label, Select } from '../../components/Field';
import { Skeleton } from '../../components/Skeleton';
import { SELECTABLE, familyOnly, noPrint } from '../../components/markers';
import { today } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { monthHeading } from '../../lib/periods';
import { href } from '../../lib/router';
import { errorText } from '../../lib/text';
import { family } from '../../stores/family';
import { YearButtons } from './YearButtons';
import { useLatest } from './useLatest';
import {
  PRINT_HINT,
  type StatementGroup,
  averageNote,
  changeTone,
  groupKey,
  monthSavingsRateBp,
  resultAverage,
  statementGroups,
  yearOf,
} from './yearFigures';
import './reports.css';

type SectionKey = 'income' | 'expense';

const MONTHS = Array.from({ length: 12 }, (_, i) => i + 1);

export function AnnualStatementPage() {
  const [year, setYear] = useState(() => yearOf(today()));
  const [responsible, setResponsible] = useState('');
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const [exporting, setExporting] = useState(false);
  const [saved, setSaved] = useState<string | null>(null);
  const [exportError, setExportError] = useState<string | null>(null);

  const statement = useLatest(() => {
    setSaved(null);
    setExportError(null);
    return yearReportCommands.annualStatement(year, today(), responsible || null);
  }, [year, responsible]);

  const members = family.value?.members ?? [];
  // Until the effect of a new year has run, the answer in hand is the previous year's: not shown.
  const shown = statement.state === 'done' && statement.value.year === year ? statement.value : null;

  const save = async () => {
    setSaved(null);
    setExportError(null);
    setExporting(true);
    try {
      const done = await exportAnnualStatement(year, today(), responsible || null);
      if (done) setSaved(done.where);
    } catch (err) {
      setExportError(errorText(err));
    } finally {
      setExporting(false);
    }
  };

  // The groups that can open, by their keys.
  const openable = shown
    ? (['income', 'expense'] as const).flatMap((section) =>
        statementGroups(shown[section].rows)
          .filter((g) => g.subcategories.length > 0)
          .map((g) => groupKey(section, g.row)),
      )
    : [];
  const anyOpen = openable.some((key) => open.has(key));
  const toggle = (key: string) => {
    const next = new Set(open);
    if (next.has(key)) next.delete(key);
    else next.add(key);
    setOpen(next);
  };

  return (
    <section class="vm-page vm-year-page">
      <a class="vm-back-link" href={href('/relatorios')} {...noPrint}>
        <ArrowLeft size={15} aria-hidden="true" /> Relatórios
      </a>
      <header class="vm-page-head">
        <div class="vm-page-heading vm-year-heading">
          <h1 class="vm-page-title">Ano em tabela {year}</h1>
          <YearButtons onMove={(by) => setYear(year + by)} />
        </div>
        <div class="vm-page-actions" {...noPrint}>
          {members.length > 1 && (
            <div class="vm-field vm-year-responsible" {...familyOnly}>
              <Label for="dre-responsavel">Responsável</Label>
              <Select id="dre-responsavel" value={responsible} onChange={(e) => setResponsible((e.currentTarget as HTMLSelectElement).value)}>
                <option value="">Toda a família</option>
                {members.map((m) => (
                  <option key={m.userId} value={m.userId}>
                    {m.name}
                  </option>
                ))}
              </Select>
            </div>
          )}
          <Button variant="outline" size="sm" disabled={exporting || !shown} onClick={() => void save()}>
            <Sheet size={16} aria-hidden="true" /> Exportar Excel
          </Button>
          <Button variant="outline" size="sm" title={PRINT_HINT} onClick={() => window.print()}>
            <FileDown size={16} aria-hidden="true" /> Exportar PDF
          </Button>
        </div>
      </header>

      <p class="vm-page-description">{averageNote(year, shown ? shown.monthsCounted : null)}</p>

      {saved && (
        <p class={`vm-income vm-year-saved ${SELECTABLE}`} role="status">
          Planilha salva em {saved}
        </p>
      )}
      {statement.state === 'failed' && <ErrorLine text={statement.error} />}
      <ErrorLine text={exportError} />

      {!shown && statement.state !== 'failed' && (
        <Card class="vm-year-skeleton" aria-busy="true">
          <Skeleton height="18rem" width="100%" />
        </Card>
      )}
      {shown && (
        <>
          {openable.length > 0 && (
            <div {...noPrint}>
              <Button variant="ghost" size="sm" onClick={() => setOpen(anyOpen ? new Set() : new Set(openable))}>
                {anyOpen ? 'Recolher subcategorias' : 'Abrir subcategorias'}
              </Button>
            </div>
          )}
          <StatementTable statement={shown} open={open} onToggle={toggle} />
        </>
      )}
    </section>
  );
}

/** An amount without "R$ ", or a dimmed "—" for 0. */
function MoneyCell({ value, class: extra }: { value: number; class?: string }) {
  if (value === 0) {
    return <td class={['vm-num vm-year-zero', extra].filter(Boolean).join(' ')}>—</td>;
  }
  return (
    <td class={['vm-num', extra].filter(Boolean).join(' ')}>
      <span class="vm-money">{formatMoney(value, { symbol: false })}</span>
    </td>
  );
}

function ChangeCell({ section, changeBp }: { section: SectionKey; changeBp: number | null }) {
  return <td class={['vm-num', changeTone(section, changeBp)].filter(Boolean).join(' ')}>{formatPercentBp(changeBp, { signed: true })}</td>;
}

function FigureCells({ figures, section }: { figures: Omit<AnnualStatementRow, 'categoryId' | 'name' | 'level'>; section: SectionKey }) {
  return (
    <>
      {figures.months.map((value, i) => (
        <MoneyCell key={i} value={value} />
      ))}
      <MoneyCell value={figures.total} class="vm-year-total" />
      <MoneyCell value={figures.average} />
      <MoneyCell value={figures.previousTotal} class="vm-muted" />
      <ChangeCell section={section} changeBp={figures.changeBp} />
    </>
  );
}

interface TableProps {
  statement: AnnualStatement;
  open: ReadonlySet<string>;
  onToggle: (key: string) => void;
}

function StatementTable({ statement, open, onToggle }: TableProps) {
  const { year } = statement;
  return (
    <Card class="vm-year-table-card">
      <div class="vm-year-table-scroll">
        <table class="vm-table vm-year-table">
          <caption class="vm-year-caption">DRE da família em {year}</caption>
          <thead>
            <tr>
              <th scope="col">Categoria</th>
              {MONTHS.map((m) => (
                <th key={m} scope="col" class="vm-num">
                  {monthHeading(m)}
                </th>
              ))}
              <th scope="col" class="vm-num">
                Total
              </th>
              <th scope="col" class="vm-num">
                Média
              </th>
              <th scope="col" class="vm-num">
                {year - 1}
              </th>
              <th scope="col" class="vm-num">
                Var.
              </th>
            </tr>
          </thead>
          <tbody>
            <SectionRows title="Receitas" totalLabel="Total de receitas" sectionKey="income" section={statement.income} open={open} onToggle={onToggle} />
            <tr class="vm-year-spacer" aria-hidden="true">
              <td colSpan={17} />
            </tr>
            <SectionRows title="Despesas" totalLabel="Total de despesas" sectionKey="expense" section={statement.expense} open={open} onToggle={onToggle} />
            <tr class="vm-year-spacer" aria-hidden="true">
              <td colSpan={17} />
            </tr>
            <tr class="vm-year-result">
              <th scope="row">Resultado</th>
              {statement.result.map((value, i) => (
                <MoneyCell key={i} value={value} class={value < 0 ? 'vm-expense' : undefined} />
              ))}
              <MoneyCell value={statement.resultTotal} class={`vm-year-total ${statement.resultTotal < 0 ? 'vm-expense' : 'vm-income'}`} />
              <MoneyCell value={resultAverage(statement.resultTotal, statement.monthsCounted)} />
              <MoneyCell value={statement.previousResultTotal} class="vm-muted" />
              <td />
            </tr>
            <tr class="vm-year-rate vm-muted">
              <th scope="row">Taxa de poupança</th>
              {statement.result.map((value, i) => (
                <td key={i} class="vm-num">
                  {formatPercentBp(monthSavingsRateBp(value, statement.income.months[i]))}
                </td>
              ))}
              <td class="vm-num">{formatPercentBp(statement.savingsRateBp)}</td>
              <td />
              <td class="vm-num">{formatPercentBp(statement.previousSavingsRateBp)}</td>
              <td />
            </tr>
          </tbody>
        </table>
      </div>
    </Card>
  );
}

interface SectionProps {
  title: string;
  totalLabel: string;
  sectionKey: SectionKey;
  section: AnnualStatementSection;
  open: ReadonlySet<string>;
  onToggle: (key: string) => void;
}

function SectionRows({ title, totalLabel, sectionKey, section, open, onToggle }: SectionProps) {
  const groups = statementGroups(section.rows);
  return (
    <>
      <tr class="vm-year-section">
        <th scope="colgroup" colSpan={17}>
          {title}
        </th>
      </tr>
      {groups.map((group) => (
        <GroupRows key={groupKey(sectionKey, group.row)} group={group} sectionKey={sectionKey} open={open} onToggle={onToggle} />
      ))}
      <tr class="vm-year-section-total">
        <th scope="row">{totalLabel}</th>
        <FigureCells figures={section} section={sectionKey} />
      </tr>
    </>
  );
}

function GroupRows({ group, sectionKey, open, onToggle }: { group: StatementGroup; sectionKey: SectionKey; open: ReadonlySet<string>; onToggle: (key: string) => void }) {
  const key = groupKey(sectionKey, group.row);
  const expandable = group.subcategories.length > 0;
  const isOpen = expandable && open.has(key);
  const name = group.row.name;
  return (
    <>
      <tr>
        <th scope="row">
          <span class="vm-year-name">
            {expandable ? (
              <button
                type="button"
                class="vm-year-chevron"
                aria-label={`${isOpen ? 'Fechar' : 'Abrir'} ${name}`}
                aria-expanded={isOpen}
                onClick={() => onToggle(key)}
              >
                {isOpen ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
              </button>
            ) : (
              <span class="vm-year-chevron-space" aria-hidden="true" />
            )}
            {name}
          </span>
        </th>
        <FigureCells figures={group.row} section={sectionKey} />
      </tr>
      {isOpen &&
        group.subcategories.map((sub, i) => (
          <tr key={`${sub.categoryId ?? ''}:${sub.name}:${i}`} class="vm-year-sub vm-muted">
            <th scope="row">
              <span class="vm-year-sub-name">{sub.name}</span>
            </th>
            <FigureCells figures={sub} section={sectionKey} />
          </tr>
        ))}
    </>
  );
}

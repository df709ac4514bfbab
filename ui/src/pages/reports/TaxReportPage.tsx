// "/relatorios/imposto-de-renda": a year's figures for the income-tax return — account balances at
// the two year ends, investments and assets, debts, deductible payments, income by category and
// investment income. The figures come whole from the native side.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import { ArrowLeft, FileDown } from 'lucide-preact';
import { type TaxReport, yearReportCommands } from '../../api/reports';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Label, Select } from '../../components/Field';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { noPrint } from '../../components/markers';
import { formatDate, today } from '../../lib/dates';
import { href } from '../../lib/router';
import { errorText } from '../../lib/text';
import {
  DEDUCTIBLE_LABELS,
  PRINT_HINT,
  accountLabel,
  deductibleItemText,
  holdingLabel,
  taxYears,
} from './yearFigures';
import '../../components/table.css';
import './tax.css';

const NOTE =
  'Um apoio para a declaração, não a declaração. Confira com os informes do banco e da corretora. As despesas dedutíveis ' +
  'vêm das categorias marcadas como saúde ou educação (em Configurações → Categorias).';

export function TaxReportPage() {
  const years = taxYears(today());
  const [year, setYear] = useState(years[1]);
  // The figures with the year they answer: those of another year are never shown.
  const [loaded, setLoaded] = useState<TaxReport | null>(null);
  const report = loaded && loaded.year === year ? loaded : null;
  const [error, setError] = useState<string | null>(null);
  const ticket = useRef(0);

  // A new year clears the figures; an error stays until a later load succeeds.
  useEffect(() => {
    const mine = ++ticket.current;
    setLoaded(null);
    yearReportCommands.taxReport(year).then(
      (answer) => {
        if (mine !== ticket.current) return;
        setLoaded({ ...answer, year });
        setError(null);
      },
      (err) => {
        if (mine === ticket.current) setError(errorText(err));
      },
    );
  }, [year]);

  return (
    <section class="vm-page vm-tax-page">
      <a class="vm-back-link" href={href('/relatorios')} {...noPrint}>
        <ArrowLeft size={15} aria-hidden="true" /> Relatórios
      </a>
      <header class="vm-page-head">
        <div class="vm-page-heading">
          <h1 class="vm-page-title">Imposto de Renda {year}</h1>
        </div>
        <div class="vm-page-actions" {...noPrint}>
          <div class="vm-field vm-tax-year">
            <Label for="ir-ano">Ano</Label>
            <Select id="ir-ano" value={String(year)} onChange={(e) => setYear(Number((e.currentTarget as HTMLSelectElement).value))}>
              {years.map((y) => (
                <option key={y} value={String(y)}>
                  {y}
                </option>
              ))}
            </Select>
          </div>
          <Button variant="outline" size="sm" title={PRINT_HINT} onClick={() => window.print()}>
            <FileDown size={16} aria-hidden="true" /> Exportar PDF
          </Button>
        </div>
      </header>

      <p class="vm-tax-note">{NOTE}</p>

      {error ? <ErrorLine text={error} /> : !report && <Loader />}
      {report && <TaxCards report={report} />}
    </section>
  );
}

function TaxCard({ title, description, children }: { title: string; description: string; children: ComponentChildren }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent class="vm-tax-stack">{children}</CardContent>
    </Card>
  );
}

function Empty({ text }: { text: string }) {
  return <p class="vm-muted">{text}</p>;
}

function Amount({ value, class: extra }: { value: number | null; class?: string }) {
  return <td class={extra ? `vm-num ${extra}` : 'vm-num'}>{value === null ? '—' : <Money value={value} />}</td>;
}

function TaxCards({ report }: { report: TaxReport }) {
  const { year } = report;
  const holdings = [
    ...report.investments.map((h) => ({ label: holdingLabel(h, 'Investimento'), cost: h.cost, current: h.current })),
    ...report.assets.map((h) => ({ label: holdingLabel(h, 'Bem'), cost: h.cost, current: h.current })),
  ];
  return (
    <>
      <TaxCard title="Bens e direitos: contas" description={`Saldo em 31/12 de ${year - 1} e de ${year}.`}>
        {report.accounts.length === 0 ? (
          <Empty text="Nenhuma conta existia no período." />
        ) : (
          <div class="vm-table-scroll">
            <table class="vm-table vm-tax-table">
              <thead>
                <tr>
                  <th scope="col">Conta</th>
                  <th scope="col" class="vm-num">
                    31/12/{year - 1}
                  </th>
                  <th scope="col" class="vm-num">
                    31/12/{year}
                  </th>
                </tr>
              </thead>
              <tbody>
                {report.accounts.map((a, i) => (
                  <tr key={i}>
                    <th scope="row">{accountLabel(a)}</th>
                    <Amount value={a.previous} />
                    <Amount value={a.current} />
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </TaxCard>

      <TaxCard
        title="Bens e direitos: investimentos e bens"
        description="Valores de hoje: o app não guarda o histórico de cada investimento. Na declaração, investimento vai pelo custo (o valor investido)."
      >
        {holdings.length === 0 ? (
          <Empty text="Nenhum investimento ou bem ativo." />
        ) : (
          <div class="vm-table-scroll">
            <table class="vm-table vm-tax-table">
              <thead>
                <tr>
                  <th scope="col">Item</th>
                  <th scope="col" class="vm-num">
                    Custo / valor declarado
                  </th>
                  <th scope="col" class="vm-num">
                    Valor atual
                  </th>
                </tr>
              </thead>
              <tbody>
                {holdings.map((h, i) => (
                  <tr key={i}>
                    <th scope="row">{h.label}</th>
                    <Amount value={h.cost} />
                    <Amount value={h.current} />
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </TaxCard>

      <TaxCard title="Dívidas e ônus" description={`Saldo devedor em 31/12/${year}, pelos pagamentos registrados.`}>
        {report.debts.length === 0 ? (
          <Empty text="Nenhuma dívida com saldo no fim do ano." />
        ) : (
          <Lines lines={report.debts.map((d) => ({ label: d.name, amount: d.balanceAtYearEnd }))} />
        )}
      </TaxCard>

      <TaxCard title="Pagamentos dedutíveis" description={`Despesas confirmadas em ${year}, para conferir com os recibos.`}>
        {report.deductibles.length === 0 ? (
          <Empty text="Nenhuma despesa em categorias marcadas como saúde ou educação." />
        ) : (
          report.deductibles.map((group) => {
            const label = DEDUCTIBLE_LABELS[group.kind] ?? group.kind;
            return (
              <section key={group.kind} class="vm-tax-group" aria-label={label}>
                <h4 class="vm-tax-group-head">
                  <span>{label}</span>
                  <Money value={group.total} />
                </h4>
                <div class="vm-table-scroll">
                  <table class="vm-table vm-tax-table">
                    <tbody>
                      {group.items.map((item, i) => (
                        <tr key={i}>
                          <td class="vm-tax-date">{formatDate(item.date)}</td>
                          <td>{deductibleItemText(item)}</td>
                          <Amount value={item.amount} class="vm-tax-amount" />
                        </tr>
                      ))}
                    </tbody>
                  </table>
                </div>
              </section>
            );
          })
        )}
      </TaxCard>

      <TaxCard title="Rendimentos" description={`Receitas confirmadas em ${year}, por categoria.`}>
        {report.incomes.length === 0 ? (
          <Empty text="Nenhuma receita no ano." />
        ) : (
          <Lines lines={report.incomes.map((l) => ({ label: l.categoryName, amount: l.amount }))} total={report.incomeTotal} />
        )}
      </TaxCard>

      <TaxCard
        title="Proventos de investimentos"
        description={`Lançados em ${year} pela tela de Investimentos. Confira com o informe de rendimentos da corretora: dividendos são isentos e JCP tem imposto retido na fonte.`}
      >
        {report.dividends.length === 0 ? (
          <Empty text="Nenhum provento lançado no ano." />
        ) : (
          <Lines lines={report.dividends.map((d) => ({ label: d.label, amount: d.amount }))} />
        )}
      </TaxCard>
    </>
  );
}

/** A name and an amount per line, with an optional "Total" line. */
function Lines({ lines, total }: { lines: { label: string; amount: number }[]; total?: number }) {
  return (
    <table class="vm-table vm-tax-table">
      <tbody>
        {lines.map((l, i) => (
          <tr key={i}>
            <th scope="row">{l.label}</th>
            <Amount value={l.amount} />
          </tr>
        ))}
      </tbody>
      {total !== undefined && (
        <tfoot>
          <tr>
            <th scope="row">Total</th>
            <Amount value={total} />
          </tr>
        </tfoot>
      )}
    </table>
  );
}

// The year view of the budget: planned against spent per category and month, the projection,
// the twelve months of a category at once, the copy of the previous year and the seasonal expenses.
import { useEffect, useRef, useState } from 'preact/hooks';
import { CalendarRange, ChevronLeft, ChevronRight, Copy, Pencil, PiggyBank, Plus, Trash2, TrendingUp, Wallet } from 'lucide-preact';
import { type BudgetYearLine, type BudgetYearView, type SeasonalItem, budgetYearCommands } from '../../api/budgets';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { StatCard } from '../../components/StatCard';
import { MONEY } from '../../components/markers';
import { useAction } from '../../lib/action';
import { formatMoney } from '../../lib/format';
import { monthHeading } from '../../lib/periods';
import { errorText } from '../../lib/text';
import { categories } from '../../stores/categories';
import { SeasonalForm } from './SeasonalForm';
import { YearForm } from './YearForm';
import { budgetable } from './budgetText';
import { MONTH_NAMES, cellOf, compact } from './yearText';

type Editor =
  | { kind: 'line'; categoryId: string; name: string; line: BudgetYearLine | null }
  | { kind: 'seasonal'; item: SeasonalItem | null }
  | null;

const MONTHS = Array.from({ length: 12 }, (_, i) => i);

export function YearView({ initialYear }: { initialYear: number }) {
  const [year, setYear] = useState(initialYear);
  const [view, setView] = useState<BudgetYearView | null>(null);
  const [failure, setFailure] = useState<{ year: number; text: string } | null>(null);
  const [editor, setEditor] = useState<Editor>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const action = useAction();
  const loads = useRef(0);

  useEffect(() => {
    const ticket = ++loads.current;
    setFailure(null);
    setCopied(null);
    setEditor(null);
    action.clear();
    budgetYearCommands.year(year).then(
      (v) => ticket === loads.current && setView(v),
      (err) => ticket === loads.current && setFailure({ year, text: errorText(err) }),
    );
  }, [year]);

  const shown = view && view.year === year ? view : null;
  const keep = async (answer: Promise<BudgetYearView>) => {
    const v = await answer;
    setView(v);
    return v;
  };
  const close = () => setEditor(null);

  const copy = () =>
    action.run(async () => {
      setCopied(null);
      const answer = await budgetYearCommands.copyPreviousYear(year);
      setView(answer.year);
      setCopied(
        answer.copied === 0
          ? `Nada a copiar de ${year - 1} (ou os meses já tinham orçamento).`
          : `${answer.copied} orçamentos copiados de ${year - 1}.`,
      );
    });

  let body;
  if (failure && failure.year === year) body = <ErrorLine text={failure.text} />;
  else if (!shown) body = <Loader />;
  else {
    const v = shown;
    const open = budgetable(categories.value ?? [], v.lines);
    const over = v.projection > v.planned;
    body = (
      <>
        {copied && (
          <p class="vm-budget-message" role="status">
            {copied}
          </p>
        )}
        <ErrorLine text={action.error} />
        <div class="vm-budget-stats">
          <StatCard icon={Wallet} label={`Planejado em ${year}`} value={<Money value={v.planned} />} hint="Orçado + sazonais" />
          <StatCard
            icon={CalendarRange}
            tone="neutral"
            label="Gasto até agora"
            value={<Money value={v.spent} />}
            hint={`${v.monthsElapsed} de 12 meses fechados`}
          />
          <StatCard
            icon={TrendingUp}
            tone={over ? 'expense' : 'income'}
            label="Projeção do ano"
            value={<Money value={v.projection} />}
            hint={
              over ? (
                <>
                  <span class={MONEY}>{formatMoney(v.projection - v.planned)}</span> acima do planejado
                </>
              ) : (
                'Dentro do planejado'
              )
            }
          />
          <StatCard
            icon={PiggyBank}
            label="Guardar por mês"
            value={<Money value={v.monthlyProvision} />}
            hint={
              v.seasonalItems.length > 0 ? (
                <>
                  Para os sazonais (<span class={MONEY}>{formatMoney(v.seasonalTotal)}</span> no ano)
                </>
              ) : (
                'Sem gastos sazonais'
              )
            }
          />
        </div>

        <Card>
          <CardHeader class="vm-budget-head">
            <div>
              <CardTitle>Planejado × realizado</CardTitle>
              <CardDescription>Em cada mês: o planejado em cima e o gasto embaixo. Clique na categoria para editar o ano.</CardDescription>
            </div>
            {editor?.kind !== 'line' && open.length > 0 && (
              <select
                class="vm-input vm-select vm-budget-pick"
                aria-label="Categoria para orçar no ano"
                value=""
                onChange={(e) => {
                  const c = open.find((o) => o.id === e.currentTarget.value);
                  if (c) setEditor({ kind: 'line', categoryId: c.id, name: c.name, line: null });
                }}
              >
                <option value="">Orçar outra categoria…</option>
                {open.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </select>
            )}
          </CardHeader>
          <CardContent>
            {editor?.kind === 'line' && (
              <YearForm
                key={editor.categoryId}
                year={year}
                name={editor.name}
                line={editor.line}
                onSave={(amounts) => keep(budgetYearCommands.setYear(year, editor.categoryId, amounts)).then(close)}
                onClose={close}
              />
            )}
            {v.lines.length > 0 ? (
              <div class="vm-budget-grid-scroll">
                <table class="vm-budget-grid">
                  <caption class="vm-sr-only">Orçamento de {year} por categoria e mês</caption>
                  <thead>
                    <tr>
                      <th scope="col">Categoria</th>
                      {MONTHS.map((i) => (
                        <th key={i} scope="col" class={i < v.monthsElapsed ? 'vm-budget-closed' : undefined}>
                          {monthHeading(i + 1)}
                        </th>
                      ))}
                      <th scope="col">Ano</th>
                    </tr>
                  </thead>
                  <tbody>
                    {v.lines.map((l) => (
                      <tr key={l.categoryId}>
                        <th scope="row">
                          <button
                            type="button"
                            class="vm-budget-grid-name"
                            aria-label={`Editar o ano de ${l.categoryName}`}
                            onClick={() => setEditor({ kind: 'line', categoryId: l.categoryId, name: l.categoryName, line: l })}
                          >
                            {l.categoryName}
                          </button>
                        </th>
                        {l.months.map((m, i) => {
                          const c = cellOf(m);
                          return (
                            <td key={i}>
                              <span class={c.plannedMuted ? 'vm-muted' : MONEY}>{c.planned}</span>
                              {c.seasonalMark && (
                                <span class="vm-warning" title="Inclui gasto sazonal" aria-label="Inclui gasto sazonal">
                                  •
                                </span>
                              )}
                              {c.spent && <span class={`${MONEY} vm-budget-cell-spent ${c.overrun ? 'vm-expense' : 'vm-muted'}`}>{c.spent}</span>}
                            </td>
                          );
                        })}
                        <td>
                          <strong class={MONEY}>{formatMoney(l.planned)}</strong>
                          <span class={`${MONEY} vm-budget-cell-spent ${l.spent > l.planned ? 'vm-expense' : 'vm-muted'}`}>
                            {formatMoney(l.spent)}
                          </span>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                  <tfoot>
                    <tr>
                      <th scope="row">Total</th>
                      {MONTHS.map((i) => (
                        <td key={i}>
                          <span class={MONEY}>{compact(v.plannedByMonth[i])}</span>
                          {v.spentByMonth[i] > 0 && (
                            <span
                              class={`${MONEY} vm-budget-cell-spent ${v.spentByMonth[i] > v.plannedByMonth[i] ? 'vm-expense' : 'vm-muted'}`}
                            >
                              {compact(v.spentByMonth[i])}
                            </span>
                          )}
                        </td>
                      ))}
                      <td>
                        <strong class={MONEY}>{formatMoney(v.planned)}</strong>
                        <span class={`${MONEY} vm-budget-cell-spent ${v.spent > v.planned ? 'vm-expense' : 'vm-muted'}`}>
                          {formatMoney(v.spent)}
                        </span>
                      </td>
                    </tr>
                  </tfoot>
                </table>
              </div>
            ) : (
              <p class="vm-muted">Nenhum orçamento em {year}. Escolha uma categoria para orçar o ano.</p>
            )}
          </CardContent>
        </Card>

        <Card>
          <CardHeader class="vm-budget-head">
            <div>
              <CardTitle>Gastos sazonais</CardTitle>
              <CardDescription>
                IPVA, IPTU, matrícula, seguro, férias: entram no orçado do mês deles, todo ano. Guardar{' '}
                <span class={MONEY}>{formatMoney(v.monthlyProvision)}</span> por mês cobre os de {year}.
              </CardDescription>
            </div>
            {editor?.kind !== 'seasonal' && (
              <Button size="sm" onClick={() => setEditor({ kind: 'seasonal', item: null })}>
                <Plus size={15} aria-hidden="true" /> Gasto sazonal
              </Button>
            )}
          </CardHeader>
          <CardContent>
            {editor?.kind === 'seasonal' && (
              <SeasonalForm
                key={editor.item?.id ?? 'novo'}
                year={year}
                item={editor.item}
                onSave={(input) =>
                  keep(
                    editor.item
                      ? budgetYearCommands.updateSeasonal(editor.item.id, input, year)
                      : budgetYearCommands.createSeasonal(input, year),
                  ).then(close)
                }
                onClose={close}
              />
            )}
            {v.seasonalItems.length > 0 ? (
              <ul class="vm-budget-seasonal" aria-label="Gastos sazonais">
                {v.seasonalItems.map((s) => (
                  <li key={s.id} class="vm-budget-seasonal-row">
                    <span class="vm-budget-seasonal-text">
                      <strong>{MONTH_NAMES[s.month - 1]}</strong> {s.description}
                      <span class="vm-muted">
                        {' · '}
                        {s.categoryName}
                        {' · '}
                        {s.endYear !== null ? `${s.startYear} a ${s.endYear}` : `todo ano desde ${s.startYear}`}
                      </span>
                    </span>
                    <span class={`${MONEY} vm-budget-amount`}>{formatMoney(s.amount)}</span>
                    <span class="vm-budget-icons">
                      <Button
                        size="icon"
                        variant="ghost"
                        aria-label={`Editar ${s.description}`}
                        onClick={() => setEditor({ kind: 'seasonal', item: s })}
                      >
                        <Pencil size={15} aria-hidden="true" />
                      </Button>
                      <Button
                        size="icon"
                        variant="ghost"
                        aria-label={`Excluir ${s.description}`}
                        disabled={action.busy}
                        onClick={() => action.run(() => keep(budgetYearCommands.deleteSeasonal(s.id, year)))}
                      >
                        <Trash2 size={15} aria-hidden="true" />
                      </Button>
                    </span>
                  </li>
                ))}
              </ul>
            ) : (
              <p class="vm-muted">Nenhum gasto sazonal em {year}.</p>
            )}
          </CardContent>
        </Card>
      </>
    );
  }

  return (
    <div class="vm-budget-column">
      <div class="vm-budget-head">
        <nav class="vm-budget-nav" aria-label="Ano do orçamento">
          <Button variant="outline" size="icon" aria-label="Ano anterior" onClick={() => setYear(year - 1)}>
            <ChevronLeft size={18} aria-hidden="true" />
          </Button>
          <span class="vm-budget-month" aria-live="polite">
            {year}
          </span>
          <Button variant="outline" size="icon" aria-label="Próximo ano" onClick={() => setYear(year + 1)}>
            <ChevronRight size={18} aria-hidden="true" />
          </Button>
        </nav>
        <Button size="sm" variant="outline" disabled={action.busy || !shown} onClick={copy}>
          <Copy size={15} aria-hidden="true" /> Copiar {year - 1}
        </Button>
      </div>
      {body}
    </div>
  );
}

// "Pra onde vai meu dinheiro": the average spending of the three closed months against the
// 50/30/20 rule, with each expense category placed in a group and the placement saved.
import { useState } from 'preact/hooks';
import type { CategoryReport, MonthlyTotals } from '../../api/reports';
import { reportCommands } from '../../api/reports';
import { toolsCommands } from '../../api/tools';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Select } from '../../components/Field';
import { Skeleton } from '../../components/Skeleton';
import { today } from '../../lib/dates';
import { formatMoney, formatPercentBp } from '../../lib/format';
import {
  GROUPS,
  type GroupComparison,
  type MoneySplit,
  NO_CATEGORY_KEY,
  type SplitGroup,
  compareSplit,
  divRound,
  groupOf,
  isSplitGroup,
  movingMonths,
  splitWindow,
} from '../../lib/moneySplit';
import { categoryColor } from '../../lib/periods';
import { errorText } from '../../lib/text';
import { useLatest } from '../reports/useLatest';

/** The smallest share whose text fits inside its segment. */
const LABEL_FROM_BP = 900;

export function SplitCard() {
  const loaded = useLatest(() => {
    const span = splitWindow(today());
    return Promise.all([
      reportCommands.cashFlow(span.last.year, span.last.month, 3, null),
      reportCommands.expensesByCategory({ from: span.from, to: span.to, responsibleUserId: null }),
      toolsCommands.getMoneySplit(),
    ]);
  }, []);

  return (
    <Card>
      <CardHeader>
        <CardTitle>Pra onde vai meu dinheiro</CardTitle>
        <CardDescription>
          A regra 50/30/20: metade da renda para as necessidades, 30% para os desejos e 20% para poupar. Média dos últimos 3 meses
          fechados; o que sobra da renda conta como poupança. Marque cada categoria no grupo certo.
        </CardDescription>
      </CardHeader>
      <CardContent class="vm-tools-stack">
        {loaded.state === 'failed' && <ErrorLine text={loaded.error} />}
        {loaded.state === 'loading' && (
          <div class="vm-tools-stack" aria-busy="true">
            <Skeleton width="16rem" />
            <Skeleton width="100%" height="28px" />
            <Skeleton width="100%" height="28px" />
          </div>
        )}
        {loaded.state === 'done' && <Comparison flow={loaded.value[0]} expenses={loaded.value[1]} saved={loaded.value[2]} />}
      </CardContent>
    </Card>
  );
}

/** The saved map with only the entries that name a group: anything else would be refused. */
function groupsOnly(split: MoneySplit): MoneySplit {
  return Object.fromEntries(Object.entries(split).filter(([, group]) => isSplitGroup(group)));
}

function Comparison({ flow, expenses, saved }: { flow: MonthlyTotals; expenses: CategoryReport; saved: MoneySplit }) {
  const [split, setSplit] = useState<MoneySplit>(() => groupsOnly(saved));
  const [saveError, setSaveError] = useState<string | null>(null);

  const k = movingMonths(flow.months);
  const income = divRound(flow.totalIncome, k);
  if (income <= 0) {
    return <p class="vm-muted">Sem receitas confirmadas nos últimos 3 meses: lance a renda para comparar com a regra 50/30/20.</p>;
  }
  const rows = expenses.categories.map((c, i) => {
    const key = c.categoryId ?? NO_CATEGORY_KEY;
    return {
      key,
      name: c.name,
      color: categoryColor(c.color, i, c.categoryId !== null),
      amount: divRound(c.amount, k),
      group: groupOf(key, c.name, split),
    };
  });
  const groups = compareSplit(income, rows);

  const move = (key: string, group: SplitGroup) => {
    const next = { ...split, [key]: group };
    setSplit(next);
    setSaveError(null);
    toolsCommands.setMoneySplit(next).catch((err) => setSaveError(errorText(err)));
  };

  return (
    <>
      <p>
        Renda média: <span class="vm-money">{formatMoney(income)}</span> por mês.
      </p>
      <div class="vm-split-bars">
        <SplitBar label="Ideal" ideal segments={GROUPS.map((g) => ({ group: g.key, bp: g.idealBp }))} />
        <SplitBar label="Você" segments={groups.map((g) => ({ group: g.group.key, bp: Math.min(10000, Math.max(0, g.realBp ?? 0)) }))} />
      </div>
      <div class="vm-tools-tiles">
        {groups.map((g) => (
          <GroupTile key={g.group.key} comparison={g} />
        ))}
      </div>
      <ErrorLine text={saveError} />
      {rows.length > 0 && (
        <div class="vm-table-scroll">
          <table class="vm-table vm-split-table">
            <thead>
              <tr>
                <th scope="col">Categoria</th>
                <th scope="col" class="vm-num">
                  Média por mês
                </th>
                <th scope="col">Grupo</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.key}>
                  <th scope="row">
                    <span class="vm-split-name">
                      <span class="vm-chart-dot" style={{ background: r.color }} aria-hidden="true" />
                      {r.name}
                    </span>
                  </th>
                  <td class="vm-num">
                    <span class="vm-money">{formatMoney(r.amount)}</span>
                  </td>
                  <td>
                    <Select
                      aria-label={`Grupo de ${r.name}`}
                      value={r.group}
                      onChange={(e) => move(r.key, e.currentTarget.value as SplitGroup)}
                    >
                      {GROUPS.map((g) => (
                        <option key={g.key} value={g.key}>
                          {g.label}
                        </option>
                      ))}
                    </Select>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </>
  );
}

function SplitBar({ label, segments, ideal = false }: { label: string; segments: { group: SplitGroup; bp: number }[]; ideal?: boolean }) {
  return (
    <div class="vm-split-row">
      <span class="vm-split-label">{label}</span>
      <div class={`vm-split-bar${ideal ? ' vm-split-bar-ideal' : ''}`} data-bar={label}>
        {segments.map((s) => {
          const group = GROUPS.find((g) => g.key === s.group)!;
          const share = formatPercentBp(s.bp);
          return (
            <span
              key={s.group}
              class="vm-split-segment"
              title={`${group.label}: ${share}`}
              style={{ width: `${s.bp / 100}%`, background: group.color }}
            >
              {s.bp >= LABEL_FROM_BP ? <span class="vm-split-share">{share}</span> : ''}
            </span>
          );
        })}
      </div>
    </div>
  );
}

function GroupTile({ comparison: c }: { comparison: GroupComparison }) {
  const tone = c.status === 'dentro' ? 'vm-income' : 'vm-expense';
  return (
    <div class="vm-tools-tile">
      <span class="vm-tools-tile-label">
        {c.group.label} · ideal {formatPercentBp(c.group.idealBp)}
      </span>
      <span class="vm-money vm-tools-tile-value">{formatMoney(c.real)}</span>
      <span class={`vm-split-status ${tone}`}>
        {formatPercentBp(c.realBp)} da renda · {c.status} do ideal (<span class="vm-money">{formatMoney(c.ideal)}</span>)
      </span>
    </div>
  );
}

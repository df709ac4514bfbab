// Income or expenses of the period by category: a donut beside a table, and the panel of the
// chosen category's subcategories.
import { useState } from 'preact/hooks';
import type { CategoryReport, CategoryShare } from '../../api/reports';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { Money } from '../../components/Money';
import { Donut, ShareBar } from '../../components/charts';
import { formatMoney, formatPercentBp } from '../../lib/format';
import { categoryColor } from '../../lib/periods';

/** The key of the entries without category, in links ("?categoria=") and in the selection. */
export const NO_CATEGORY_KEY = '__sem-categoria__';

export function categoryKey(c: { categoryId: string | null }): string {
  return c.categoryId ?? NO_CATEGORY_KEY;
}

interface CategoryCardProps {
  title: string;
  /** "Total de despesas" or "Total de receitas". */
  totalLabel: string;
  emptyText: string;
  report: CategoryReport;
  /** The category chosen when the card appears. */
  initialSelected?: string | null;
}

export function CategoryCard({ title, totalLabel, emptyText, report, initialSelected = null }: CategoryCardProps) {
  const [selected, setSelected] = useState<string | null>(initialSelected);
  const [hovered, setHovered] = useState<string | null>(null);
  const colored = report.categories.map((c, i) => ({ share: c, key: categoryKey(c), color: categoryColor(c.color, i, c.categoryId !== null) }));
  const choose = (key: string) => setSelected((now) => (now === key ? null : key));
  const chosen = colored.find((c) => c.key === selected);
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>
          {totalLabel}: <span class="vm-money">{formatMoney(report.total)}</span>. Clique numa categoria para ver as subcategorias.
        </CardDescription>
      </CardHeader>
      <CardContent class="vm-report-stack">
        {colored.length === 0 ? (
          <p class="vm-muted">{emptyText}</p>
        ) : (
          <div class="vm-report-split">
            <Donut
              height={240}
              slices={colored.map((c) => ({ key: c.key, name: c.share.name, value: c.share.amount, color: c.color }))}
              hoveredKey={hovered}
              onHover={setHovered}
              selectedKey={selected}
              onSelect={choose}
              centerLabel={totalLabel}
              centerText={formatMoney(report.total)}
            />
            <div class="vm-table-scroll">
              <table class="vm-table">
                <thead>
                  <tr>
                    <th scope="col">Categoria</th>
                    <th scope="col" class="vm-num">Valor</th>
                    <th scope="col" class="vm-num">%</th>
                  </tr>
                </thead>
                <tbody>
                  {colored.map((c) => (
                    <tr key={c.key} class={[c.key === selected && 'vm-row-selected', c.key === hovered && 'vm-row-hovered'].filter(Boolean).join(' ')}>
                      <th scope="row">
                        <button
                          type="button"
                          class="vm-category-button"
                          aria-pressed={c.key === selected}
                          onClick={() => choose(c.key)}
                          onMouseEnter={() => setHovered(c.key)}
                          onMouseLeave={() => setHovered(null)}
                          onFocus={() => setHovered(c.key)}
                          onBlur={() => setHovered(null)}
                        >
                          <span class="vm-chart-dot" style={{ background: c.color }} />
                          <span class="vm-category-name">
                            {c.share.name} <span class="vm-muted">({c.share.count})</span>
                          </span>
                        </button>
                        <ShareBar shareBp={c.share.shareBp} color={c.color} />
                      </th>
                      <td class="vm-num">
                        <Money value={c.share.amount} />
                      </td>
                      <td class="vm-num">{formatPercentBp(c.share.shareBp)}</td>
                    </tr>
                  ))}
                </tbody>
                <tfoot>
                  <tr>
                    <th scope="row">Total</th>
                    <td class="vm-num">
                      <Money value={report.total} />
                    </td>
                    <td />
                  </tr>
                </tfoot>
              </table>
            </div>
          </div>
        )}
        {chosen && <SubcategoryPanel share={chosen.share} color={chosen.color} onClose={() => setSelected(null)} />}
        {selected === NO_CATEGORY_KEY && !chosen && (
          <SubcategoryPanel share={null} color="" onClose={() => setSelected(null)} />
        )}
      </CardContent>
    </Card>
  );
}

/** The subcategories of one category; `share` null stands for the entries without category. */
function SubcategoryPanel({ share, color, onClose }: { share: CategoryShare | null; color: string; onClose: () => void }) {
  const name = share?.name ?? 'Sem categoria';
  const withoutCategory = share === null || share.categoryId === null;
  return (
    <section class="vm-subcategories" aria-label={`Subcategorias de ${name}`}>
      <div class="vm-subcategories-head">
        <div class="vm-card-heading">
          <h4 class="vm-subcategories-title">Subcategorias de {name}</h4>
          <p class="vm-muted">
            {name} — <span class="vm-money">{formatMoney(share?.amount ?? 0)}</span>
          </p>
        </div>
        <Button variant="outline" size="sm" onClick={onClose}>
          Fechar
        </Button>
      </div>
      {withoutCategory ? (
        <p>Lançamentos sem categoria não têm subcategorias.</p>
      ) : share.subcategories.length === 0 ? (
        <p>Tudo foi lançado direto em {name}, sem subcategoria.</p>
      ) : (
        <div class="vm-table-scroll">
          <table class="vm-table">
            <thead>
              <tr>
                <th scope="col">Subcategoria</th>
                <th scope="col" class="vm-num">Valor</th>
                <th scope="col" class="vm-num">% de {name}</th>
              </tr>
            </thead>
            <tbody>
              {share.subcategories.map((s) => (
                <tr key={s.categoryId + (s.direct ? ':direto' : '')}>
                  <th scope="row">
                    {s.direct ? <em>Direto em {name}</em> : s.name} <span class="vm-muted">({s.count})</span>
                    <ShareBar shareBp={s.shareBp} color={color} />
                  </th>
                  <td class="vm-num">
                    <Money value={s.amount} />
                  </td>
                  <td class="vm-num">{formatPercentBp(s.shareBp)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

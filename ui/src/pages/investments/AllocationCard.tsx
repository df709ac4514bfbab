// "Alocação da carteira": the current share of each type against its target, the next type to
// invest in, and the editing of the targets.
import { useEffect, useState } from 'preact/hooks';
import type { InvestmentList } from '../../api/investments';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { Donut } from '../../components/charts/Donut';
import { ErrorLine } from '../../components/ErrorLine';
import { Input } from '../../components/Field';
import { Money } from '../../components/Money';
import { Skeleton } from '../../components/Skeleton';
import { useAction } from '../../lib/action';
import { takeEarly } from '../../lib/early';
import { investmentCommands } from '../../api/investments';
import { formatBpNumber, formatPercentBp } from '../../lib/format';
import * as investments from '../../stores/investments';
import { INVESTMENT_TYPES, checkTargets, targetSum, typeColor, typeLabel } from './investmentDraft';

/** The key under which the page starts the allocation early. */
export const ALLOCATION_KEY = 'get_allocation';

export function AllocationCard({ list }: { list: InvestmentList }) {
  const [editing, setEditing] = useState(false);
  const [fields, setFields] = useState<Record<string, string>>({});
  const action = useAction();
  useEffect(() => {
    investments.loadAllocation(takeEarly(ALLOCATION_KEY, () => investmentCommands.allocation())).catch(() => undefined);
  }, [list]);

  const allocation = investments.allocation.value;
  if (!allocation) {
    return (
      <Card>
        <CardContent>
          <Skeleton height="120px" />
        </CardContent>
      </Card>
    );
  }
  if (allocation.total <= 0 && !allocation.hasTargets) return null;

  const open = () => {
    const next: Record<string, string> = {};
    for (const l of allocation.lines) if (l.targetBp > 0) next[l.type] = formatBpNumber(l.targetBp);
    setFields(next);
    action.clear();
    setEditing(true);
  };
  async function save(e: Event) {
    e.preventDefault();
    const checked = checkTargets(fields);
    if ('error' in checked) {
      action.fail(checked.error);
      return;
    }
    if (await action.run(() => investments.setAllocation(checked.targets))) setEditing(false);
  }

  const sum = targetSum(fields);
  const slices = allocation.lines
    .filter((l) => l.current > 0)
    .map((l) => ({ key: l.type, name: typeLabel(l.type), value: l.current, color: typeColor(l.type) }));
  return (
    <Card class="vm-inv-allocation">
      <CardHeader class="vm-card-header-row">
        <div>
          <CardTitle>Alocação da carteira</CardTitle>
          <CardDescription>
            {allocation.hasTargets ? 'Atual × alvo por tipo de investimento.' : 'Defina um alvo por tipo para ver onde aplicar.'}
          </CardDescription>
        </div>
        {!editing && (
          <Button size="sm" variant="outline" onClick={open}>
            {allocation.hasTargets ? 'Editar alvos' : 'Definir alvos'}
          </Button>
        )}
      </CardHeader>
      <CardContent>
        {editing ? (
          <form class="vm-inv-targets" onSubmit={save} noValidate>
            <ul class="vm-inv-target-list">
              {INVESTMENT_TYPES.map((t) => (
                <li key={t.value} class="vm-inv-target" style={{ '--vm-inv-color': typeColor(t.value) }}>
                  <span class="vm-inv-dot" aria-hidden="true" />
                  <label for={`alvo-${t.value}`}>{t.label}</label>
                  <Input
                    id={`alvo-${t.value}`}
                    aria-label={`Alvo de ${t.label} (%)`}
                    inputMode="decimal"
                    placeholder="0"
                    value={fields[t.value] ?? ''}
                    onInput={(e) => {
                      const value = e.currentTarget.value;
                      setFields((f) => ({ ...f, [t.value]: value }));
                    }}
                  />
                  <span>%</span>
                </li>
              ))}
            </ul>
            <p class="vm-inv-sum">
              Soma: {formatPercentBp(sum)}
              {sum !== 0 && sum !== 10000 && <span class="vm-warning"> — precisa dar 100%</span>}
              {sum === 0 && <span class="vm-muted"> — deixe tudo vazio para apagar os alvos</span>}
            </p>
            <ErrorLine text={action.error} />
            <div class="vm-form-actions">
              <Button type="submit" disabled={action.busy}>
                Salvar alvos
              </Button>
              <Button variant="outline" onClick={() => setEditing(false)}>
                Cancelar
              </Button>
            </div>
          </form>
        ) : (
          <div class="vm-inv-allocation-body">
            <Donut slices={slices} height={200} centerLabel="Carteira" centerText={<Money value={allocation.total} />} />
            <div class="vm-inv-allocation-side">
              <div class="vm-inv-table-wrap">
                <table class="vm-inv-table">
                  <thead>
                    <tr>
                      <th scope="col">Tipo</th>
                      <th scope="col" class="vm-num">
                        Atual
                      </th>
                      {allocation.hasTargets && (
                        <>
                          <th scope="col" class="vm-num">
                            Alvo
                          </th>
                          <th scope="col" class="vm-num">
                            Para o alvo
                          </th>
                        </>
                      )}
                    </tr>
                  </thead>
                  <tbody>
                    {allocation.lines.map((l) => (
                      <tr key={l.type} style={{ '--vm-inv-color': typeColor(l.type) }}>
                        <th scope="row">
                          <span class="vm-inv-dot" aria-hidden="true" /> {typeLabel(l.type)}
                        </th>
                        <td class="vm-num">{formatPercentBp(l.currentBp)}</td>
                        {allocation.hasTargets && (
                          <>
                            <td class="vm-num">{formatPercentBp(l.targetBp)}</td>
                            <td class="vm-num">
                              <Money value={l.difference} signed />
                            </td>
                          </>
                        )}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              {allocation.suggestion && (
                <p class="vm-inv-suggestion">
                  Próximo aporte: {typeLabel(allocation.suggestion)} é o tipo mais abaixo do alvo.
                </p>
              )}
            </div>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

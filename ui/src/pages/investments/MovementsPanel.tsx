// The deposits and redemptions of one investment, newest as the native side orders them, each
// with its undo. Reloads whenever the investment's amounts change.
import { useEffect, useState } from 'preact/hooks';
import { type InvestmentView, type MovementRow, investmentCommands } from '../../api/investments';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { useAction } from '../../lib/action';
import { formatDate } from '../../lib/dates';
import { formatQuantity } from '../../lib/format';
import * as investments from '../../stores/investments';

export function MovementsPanel({ investment: i }: { investment: InvestmentView }) {
  const [rows, setRows] = useState<MovementRow[] | null>(null);
  const [version, setVersion] = useState(0);
  const action = useAction();
  useEffect(() => {
    let current = true;
    setRows(null);
    investmentCommands.movements(i.id).then(
      (answer) => current && setRows(answer),
      () => current && setRows([]),
    );
    return () => {
      current = false;
    };
  }, [i.id, i.investedAmount, i.currentValue, version]);

  return (
    <section class="vm-inv-panel" aria-label={`Aplicações e resgates de ${i.name}`}>
      <p class="vm-inv-panel-title">Aplicações e resgates</p>
      {rows === null ? (
        <Loader variant="compact" />
      ) : rows.length === 0 ? (
        <p class="vm-muted">Nenhuma aplicação ou resgate registrado por aqui ainda.</p>
      ) : (
        <ul class="vm-inv-moves">
          {rows.map((m) => {
            const deposit = m.kind === 'deposit';
            const where = m.accountName ? (deposit ? `saiu de ${m.accountName}` : `entrou em ${m.accountName}`) : 'sem conta';
            return (
              <li key={m.id} class={m.undone ? 'vm-inv-move vm-inv-move-undone' : 'vm-inv-move'}>
                <span class="vm-inv-move-text">
                  {formatDate(m.date)} {deposit ? 'Aplicação' : 'Resgate'} · {where}
                  {m.quantityDeltaE8 !== null && ` · ${formatQuantity(Math.abs(m.quantityDeltaE8))} cotas`}
                </span>
                <span class="vm-inv-move-side">
                  <Money value={deposit ? m.amount : -m.amount} signed />
                  {m.undone ? (
                    <span class="vm-inv-tag">Desfeita</span>
                  ) : (
                    <Button
                      size="sm"
                      variant="ghost"
                      disabled={action.busy}
                      title="Desfazer: devolve os valores e cancela o lançamento da conta"
                      onClick={async () => {
                        if (await action.run(() => investments.undoMovement(i.id, m.id))) setVersion((v) => v + 1);
                      }}
                    >
                      Desfazer
                    </Button>
                  )}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      <ErrorLine text={action.error} />
    </section>
  );
}

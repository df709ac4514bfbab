// The payments recorded for a debt, loaded when the panel opens and again whenever the number of
// installments paid changes.
import { useEffect, useState } from 'preact/hooks';
import { type LiabilityView, type PaymentRow, liabilityCommands } from '../../api/liabilities';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { MONEY } from '../../components/markers';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import { errorText } from '../../lib/text';

export function PaymentHistory({ liability: l }: { liability: LiabilityView }) {
  const [rows, setRows] = useState<PaymentRow[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setRows(null);
    setFailure(null);
    liabilityCommands.payments(l.id).then(
      (answer) => current && setRows(answer),
      (err) => current && setFailure(errorText(err)),
    );
    return () => {
      current = false;
    };
  }, [l.id, l.paidInstallments]);

  return (
    <section class="vm-debt-panel" aria-label={`Histórico de pagamentos de ${l.name}`}>
      <p class="vm-debt-panel-title">Histórico de pagamentos</p>
      {failure ? (
        <ErrorLine text={failure} />
      ) : rows === null ? (
        <Loader variant="compact" />
      ) : rows.length === 0 ? (
        <p class="vm-muted">Nenhum pagamento registrado por aqui.</p>
      ) : (
        <div class="vm-debt-table-wrap">
          <table class="vm-debt-table">
            <thead>
              <tr>
                <th scope="col">Parcela</th>
                <th scope="col">Data</th>
                <th scope="col" class="vm-num">
                  Valor
                </th>
                <th scope="col">Conta</th>
                <th scope="col" class="vm-num">
                  Saldo depois
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((p) => (
                <tr key={`${p.installment}-${p.recordedAt}`}>
                  <td>{p.installment}ª</td>
                  <td>{formatDate(p.date)}</td>
                  <td class={`vm-num ${MONEY}`}>{formatMoney(p.amount)}</td>
                  <td>
                    {p.accountName === null ? (
                      '—'
                    ) : (
                      <>
                        {p.accountName}
                        {p.paidAmount !== null && p.paidAmount !== p.amount && (
                          <>
                            {' (pago '}
                            <span class={MONEY}>{formatMoney(p.paidAmount)}</span>)
                          </>
                        )}
                      </>
                    )}
                  </td>
                  <td class={`vm-num ${MONEY}`}>{formatMoney(p.balanceAfter)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

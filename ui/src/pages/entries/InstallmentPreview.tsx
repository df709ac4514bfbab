// The plan of a card purchase before it is saved: each installment with its invoice, due date and
// amount, and the limit left afterwards. It is asked 200 ms after the last change; only the newest
// answer (or error) is kept, and an incomplete purchase shows nothing.
import { useEffect, useRef, useState } from 'preact/hooks';
import { type PurchasePreview, cardCommands } from '../../api/cards';
import { MONEY } from '../../components/markers';
import { formatDate, parseDate } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { shortMonthLabel } from '../../lib/shortMonth';
import { errorText } from '../../lib/text';
import { installmentCount } from './purchaseDraft';

/** How long the preview waits for the typing to stop. */
export const PREVIEW_DELAY_MS = 200;

interface InstallmentPreviewProps {
  cardId: string;
  /** Money text as typed. */
  amount: string;
  date: string;
  installments: string;
}

export function InstallmentPreview({ cardId, amount, date, installments }: InstallmentPreviewProps) {
  const [preview, setPreview] = useState<PurchasePreview | null>(null);
  const [error, setError] = useState<string | null>(null);
  const ticket = useRef(0);

  useEffect(() => {
    const mine = ++ticket.current;
    const cents = parseMoney(amount);
    if (!cardId || cents === undefined || cents <= 0 || !parseDate(date)) {
      setPreview(null);
      setError(null);
      return undefined;
    }
    const input = { creditCardId: cardId, amount: cents, date, installments: installmentCount(installments) };
    const timer = setTimeout(() => {
      cardCommands.preview(input).then(
        (answer) => {
          if (mine !== ticket.current) return;
          setPreview(answer);
          setError(null);
        },
        (err) => {
          if (mine !== ticket.current) return;
          setPreview(null);
          setError(errorText(err));
        },
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [cardId, amount, date, installments]);

  // A closed form drops any answer still on its way.
  useEffect(() => () => void ticket.current++, []);

  if (error) {
    return (
      <p class="vm-error-line" role="status">
        {error}
      </p>
    );
  }
  if (!preview) return null;
  const single = preview.installments.length === 1;
  return (
    <div class="vm-installment-preview">
      <table class="vm-installment-table">
        <caption>Prévia das parcelas</caption>
        <thead>
          <tr>
            <th scope="col">Parcela</th>
            <th scope="col">Fatura</th>
            <th scope="col">Vencimento</th>
            <th scope="col" class="vm-num">
              Valor
            </th>
          </tr>
        </thead>
        <tbody>
          {preview.installments.map((p) => (
            <tr key={p.number}>
              <td>{single ? 'à vista' : `${p.number}/${p.totalInstallments}`}</td>
              <td>{shortMonthLabel(p.referenceMonth)}</td>
              <td>{formatDate(p.dueDate)}</td>
              <td class={`vm-num ${MONEY}`}>{formatMoney(p.amount)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p class="vm-installment-after">
        Disponível depois da compra: <span class={MONEY}>{formatMoney(preview.availableAfter)}</span>
        {preview.overLimit && <span class="vm-expense"> — acima do limite. A compra pode ser registrada mesmo assim.</span>}
      </p>
    </div>
  );
}

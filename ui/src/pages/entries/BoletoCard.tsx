// "Boleto a pagar": a pasted line or barcode is read by the native side, which gives the value,
// the due date and the bank; the card then records a planned expense on the due date that keeps
// the boleto's code, after warning about a boleto already entered.
import { useRef, useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import { type BoletoReading, boletoCommands } from '../../api/boletos';
import type { Category } from '../../api/categories';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { useAction } from '../../lib/action';
import { formatDate, parseDate, today } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { errorText } from '../../lib/text';
import { categoryPath, compareNames } from '../../stores/categories';
import './boleto.css';
import { OpenedForm } from '../../components/Opened';
import { noteEntriesChanged } from '../../stores/ledger';

/** A barcode has 44 digits; the typed lines 47 or 48. Fewer cannot be read. */
const BARCODE_DIGITS = 44;

/** The digits 0–9 of a paste; dots, blanks and anything else do not count. */
export function boletoDigits(text: string): string {
  return text.replace(/[^0-9]/g, '');
}

/** "Boleto bancário · Itaú · R$ 150,00 · vence em 10/03/2025". */
export function boletoSummary(r: BoletoReading): string {
  let text = r.kind === 'bank' ? 'Boleto bancário' : 'Conta de consumo / tributo';
  if (r.issuer) text += ` · ${r.issuer}`;
  if (r.amount !== null) text += ` · ${formatMoney(r.amount)}`;
  if (r.dueDate) text += ` · vence em ${formatDate(r.dueDate)}`;
  return text;
}

/** The active expense categories by display name, in Portuguese order. */
function expenseChoices(list: readonly Category[]): { id: string; label: string }[] {
  return list
    .filter((c) => c.kind === 'expense' && c.active)
    .map((c) => ({ id: c.id, label: categoryPath(c, list) }))
    .sort((a, b) => compareNames(a.label, b.label));
}

interface BoletoCardProps {
  accounts: readonly AccountView[];
  categories: readonly Category[];
  /** Called with the due date once the entry is made, or with nothing on "Cancelar". */
  onClose: (dueDate?: string) => void;
}

export function BoletoCard({ accounts, categories, onClose }: BoletoCardProps) {
  const active = accounts.filter((a) => a.active);
  const [text, setText] = useState('');
  const [reading, setReading] = useState<BoletoReading | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [description, setDescription] = useState('');
  const [amount, setAmount] = useState('');
  const [dueDate, setDueDate] = useState('');
  const [accountId, setAccountId] = useState(active[0]?.id ?? '');
  const [categoryId, setCategoryId] = useState('');
  const action = useAction();
  // The text each reading was asked for; an answer for an older text is dropped.
  const latest = useRef('');
  // The description as the latest answer sees it, which may be newer than this render's.
  const descriptionNow = useRef('');

  const changeDescription = (value: string) => {
    descriptionNow.current = value;
    setDescription(value);
  };

  const changeText = async (value: string) => {
    setText(value);
    latest.current = value;
    if (boletoDigits(value).length < BARCODE_DIGITS) {
      setReading(null);
      setReadError(null);
      return;
    }
    try {
      const answer = await boletoCommands.read(value, today());
      if (latest.current !== value) return;
      setReading(answer);
      setReadError(null);
      if (answer.amount !== null) setAmount(formatMoney(answer.amount, { symbol: false }));
      if (answer.dueDate) setDueDate(answer.dueDate);
      if (descriptionNow.current.trim() === '') changeDescription(answer.issuer ? `Boleto ${answer.issuer}` : 'Boleto');
    } catch (err) {
      if (latest.current !== value) return;
      setReading(null);
      setReadError(errorText(err));
    }
  };

  const send = (allowDuplicate: boolean) => {
    if (!reading) return action.fail('Cole a linha digitável do boleto.');
    const value = parseMoney(amount);
    if (value === undefined || value <= 0) return action.fail('Informe o valor em reais.');
    const due = parseDate(dueDate);
    if (!due) return action.fail('Informe o vencimento.');
    if (!accountId) return action.fail('Escolha a conta.');
    if (!categoryId) return action.fail('Escolha a categoria.');
    void action.run(async () => {
      await boletoCommands.create(
        { code: reading.code, description, amount: value, dueDate: due, accountId, categoryId, allowDuplicate },
        today(),
      );
      noteEntriesChanged();
      onClose(due);
    });
  };

  return (
    <Card class="vm-boleto">
      <CardHeader>
        <CardTitle>Boleto a pagar</CardTitle>
        <CardDescription>Cole a linha digitável: o valor, o vencimento e o banco vêm dela.</CardDescription>
      </CardHeader>
      <CardContent class="vm-boleto-content">
        <OpenedForm
          class="vm-boleto-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            send(false);
          }}
        >
          <Field label="Linha digitável ou código de barras" id="boleto-linha">
            <Input
              id="boleto-linha"
              autoFocus
              autoComplete="off"
              spellcheck={false}
              placeholder="23790.12345 60000.000001 ..."
              value={text}
              invalid={readError !== null}
              onInput={(event) => void changeText((event.currentTarget as HTMLInputElement).value)}
            />
          </Field>
          <ErrorLine text={readError} />
          {reading && (
            <div class="vm-boleto-reading">
              <p class="vm-boleto-summary">{boletoSummary(reading)}</p>
              <p class="vm-boleto-line vm-muted">{reading.formatted}</p>
              {reading.duplicateOf && (
                <p class="vm-boleto-duplicate" role="status">
                  Atenção: este boleto já foi lançado — {reading.duplicateOf}.
                </p>
              )}
            </div>
          )}
          <div class="vm-boleto-fields">
            <div class="vm-boleto-wide">
              <Field label="Descrição" id="boleto-descricao">
                <Input
                  id="boleto-descricao"
                  maxLength={120}
                  value={description}
                  onInput={(event) => changeDescription((event.currentTarget as HTMLInputElement).value)}
                />
              </Field>
            </div>
            <Field label="Valor (R$)" id="boleto-valor">
              <MoneyInput id="boleto-valor" value={amount} onInput={(event) => setAmount((event.currentTarget as HTMLInputElement).value)} />
            </Field>
            <Field label="Vencimento" id="boleto-vencimento">
              <Input
                id="boleto-vencimento"
                type="date"
                value={dueDate}
                onInput={(event) => setDueDate((event.currentTarget as HTMLInputElement).value)}
              />
            </Field>
            <Field label="Pagar pela conta" id="boleto-conta">
              <Select id="boleto-conta" value={accountId} onChange={(event) => setAccountId((event.currentTarget as HTMLSelectElement).value)}>
                {active.map((a) => (
                  <option key={a.id} value={a.id}>
                    {a.name}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="Categoria" id="boleto-categoria">
              <Select id="boleto-categoria" value={categoryId} onChange={(event) => setCategoryId((event.currentTarget as HTMLSelectElement).value)}>
                <option value="">Escolha…</option>
                {expenseChoices(categories).map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.label}
                  </option>
                ))}
              </Select>
            </Field>
          </div>
          <p class="vm-hint">
            Vira uma despesa prevista no vencimento (entra na previsão e nos lembretes). Na hora de pagar, copie o código pelo ícone na
            lista e confirme o lançamento.
          </p>
          <div class="vm-boleto-actions">
            <Button type="submit" disabled={action.busy || !reading}>
              Lançar previsto
            </Button>
            {reading?.duplicateOf && (
              <Button variant="outline" disabled={action.busy} onClick={() => send(true)}>
                Lançar mesmo assim
              </Button>
            )}
            <Button variant="ghost" onClick={() => onClose()}>
              Cancelar
            </Button>
          </div>
          <ErrorLine text={action.error} />
        </OpenedForm>
      </CardContent>
    </Card>
  );
}

// The payoff simulation of a debt without an amortization system, computed in the page on every
// keystroke: the current course against paying something now or more each month.
import { useState } from 'preact/hooks';
import type { LiabilityView } from '../../api/liabilities';
import { Field, MoneyInput } from '../../components/Field';
import { MONEY } from '../../components/markers';
import { formatBpNumber, formatMoney } from '../../lib/format';
import { type PayoffTexts, monthsText, priceInstallment, readPayoff, scenarios } from '../../lib/payoff';

function initialTexts(l: LiabilityView): PayoffTexts {
  const rateBp = l.interestRateMonthlyBp;
  const left = l.totalInstallments !== null ? l.totalInstallments - l.paidInstallments : 60;
  const installment = priceInstallment(l.currentBalance, Math.max(1, left), rateBp ?? 0);
  return {
    balance: formatMoney(l.currentBalance, { symbol: false }),
    rate: rateBp === null ? '' : formatBpNumber(rateBp),
    installment: formatMoney(installment, { symbol: false }),
    now: '',
    extra: '',
  };
}

export function PayoffCalculator({ liability: l }: { liability: LiabilityView }) {
  const [texts, setTexts] = useState(() => initialTexts(l));
  const id = (name: string) => `simular-${l.id}-${name}`;
  const text = (key: keyof PayoffTexts) => (e: Event) =>
    setTexts((t) => ({ ...t, [key]: (e.currentTarget as HTMLInputElement).value }));
  const inputs = readPayoff(texts);
  const rows = inputs ? scenarios(inputs) : null;

  return (
    <section class="vm-debt-panel" aria-label={`Simular antecipação de ${l.name}`}>
      <p class="vm-debt-panel-title">Simular antecipação</p>
      <div class="vm-form-grid">
        <Field label="Saldo devedor (R$)" id={id('balance')}>
          <MoneyInput id={id('balance')} value={texts.balance} onInput={text('balance')} />
        </Field>
        <Field label="Juros (% ao mês)" id={id('rate')}>
          <MoneyInput id={id('rate')} value={texts.rate} onInput={text('rate')} placeholder="ex.: 1,99" />
        </Field>
        <Field label="Parcela (R$)" id={id('installment')}>
          <MoneyInput id={id('installment')} value={texts.installment} onInput={text('installment')} />
        </Field>
        <Field label="Antecipar agora (R$)" id={id('now')}>
          <MoneyInput id={id('now')} value={texts.now} onInput={text('now')} />
        </Field>
        <Field label="A mais por mês (R$)" id={id('extra')}>
          <MoneyInput id={id('extra')} value={texts.extra} onInput={text('extra')} />
        </Field>
      </div>
      {rows ? (
        <>
          <div class="vm-debt-table-wrap">
            <table class="vm-debt-table">
              <thead>
                <tr>
                  <th scope="col">Cenário</th>
                  <th scope="col" class="vm-num">
                    Parcela
                  </th>
                  <th scope="col">Termina em</th>
                  <th scope="col" class="vm-num">
                    Juros até o fim
                  </th>
                  <th scope="col" class="vm-num">
                    Economia
                  </th>
                </tr>
              </thead>
              <tbody>
                {rows.map((s) => (
                  <tr key={s.label}>
                    <th scope="row">{s.label}</th>
                    <td class={`vm-num ${MONEY}`}>{formatMoney(s.installment)}</td>
                    <td>{monthsText(s.course.months)}</td>
                    <td class={`vm-num ${MONEY}`}>{s.course.months === null ? '—' : formatMoney(s.course.interest)}</td>
                    <td class={`vm-num ${MONEY} vm-income`}>{s.savings !== null ? formatMoney(s.savings) : ''}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <p class="vm-hint">
            Simulação mês a mês com juros sobre o saldo (como no sistema Price). O banco pode calcular diferente:
            confira o valor exato da antecipação com ele.
          </p>
        </>
      ) : (
        <p class="vm-muted">Preencha saldo, juros e parcela com valores válidos.</p>
      )}
    </section>
  );
}

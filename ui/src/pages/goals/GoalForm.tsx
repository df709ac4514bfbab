// The form of one goal, new or edited: an ordinary goal or an emergency reserve sized in months
// of the average spending, which is asked once when the form opens.
import { useEffect, useState } from 'preact/hooks';
import type { AccountView } from '../../api/accounts';
import { type GoalInput, goalCommands } from '../../api/goals';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { MONEY, familyOnly } from '../../components/markers';
import { useForm } from '../../lib/form';
import { formatMoney } from '../../lib/format';
import { type GoalDraft, RESERVE_SIZES, asksTarget, checkGoalDraft, chooseKind } from './goalDraft';
import { OpenedForm } from '../../components/Opened';

interface GoalFormProps {
  idPrefix: string;
  initial: GoalDraft;
  submitLabel: string;
  members: { userId: string; name: string }[];
  /** The active accounts, plus the goal's own account when it follows one. */
  accounts: Pick<AccountView, 'id' | 'name'>[];
  onSubmit: (input: GoalInput) => Promise<unknown>;
  onClose: () => void;
}

export function GoalForm({ idPrefix, initial, submitLabel, members, accounts, onSubmit, onClose }: GoalFormProps) {
  const [average, setAverage] = useState<number | null>(null);
  const { draft, setDraft, set, text, flag, id, action, submit } = useForm({
    idPrefix,
    initial,
    check: (d: GoalDraft) => checkGoalDraft(d, average),
    onSubmit,
    onClose,
  });

  useEffect(() => {
    let current = true;
    goalCommands.monthlyExpenseAverage().then(
      (value) => current && setAverage(value),
      () => current && setAverage(null),
    );
    return () => {
      current = false;
    };
  }, []);

  const reserve = draft.reserveMonths !== null;
  return (
    <OpenedForm class="vm-goal-form" onSubmit={submit} noValidate>
      <fieldset class="vm-goal-kind">
        <legend class="vm-label">Tipo de meta</legend>
        <label class="vm-check">
          <input type="radio" name={id('kind')} checked={!reserve} onChange={() => setDraft((d) => chooseKind(d, false))} />
          Meta
        </label>
        <label class="vm-check">
          <input type="radio" name={id('kind')} checked={reserve} onChange={() => setDraft((d) => chooseKind(d, true))} />
          Reserva de emergência
        </label>
      </fieldset>
      {reserve && (
        <div class="vm-goal-reserve">
          <p class="vm-goal-reserve-line">
            <span>Guardar</span>
            <Select
              id={id('months')}
              aria-label="Meses de gasto"
              value={String(draft.reserveMonths)}
              onChange={(e) => set({ reserveMonths: Number((e.currentTarget as HTMLSelectElement).value) })}
            >
              {RESERVE_SIZES.map((n) => (
                <option key={n} value={String(n)}>
                  {n} meses
                </option>
              ))}
            </Select>
            <span>do seu gasto médio</span>
          </p>
          <p class="vm-hint">
            {average === null ? (
              'Ainda não há despesas nos últimos meses para a média: informe o alvo por enquanto. Assim que um mês fechar com despesas, o alvo passa a ser calculado.'
            ) : (
              <>
                Gasto médio dos últimos meses: <span class={MONEY}>{formatMoney(average)}</span>/mês × {draft.reserveMonths} ={' '}
                <span class={MONEY}>{formatMoney(average * draft.reserveMonths!)}</span>. O alvo acompanha a média sozinho, a cada
                mês que fecha.
              </>
            )}
          </p>
        </div>
      )}
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input id={id('name')} maxLength={60} value={draft.name} onInput={text('name')} autoFocus />
        </Field>
        {asksTarget(draft, average) && (
          <Field label="Valor alvo (R$)" id={id('target')}>
            <MoneyInput id={id('target')} value={draft.target} onInput={text('target')} />
          </Field>
        )}
        <Field label="Prazo" id={id('deadline')} optional>
          <Input id={id('deadline')} type="date" value={draft.deadline} onInput={text('deadline')} />
        </Field>
        <div {...familyOnly}>
          <MemberSelect
            id={id('responsible')}
            label="Responsável"
            none="Sem responsável"
            members={members}
            value={draft.responsible}
            onChange={text('responsible')}
          />
        </div>
        <div class="vm-goal-wide">
          <Field label="Acompanhar o saldo de uma conta" id={id('account')} optional>
            <Select id={id('account')} value={draft.accountId} onChange={text('accountId')} aria-describedby={id('account-hint')}>
              <option value="">Não: registro os aportes e retiradas</option>
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  Sim, a conta {a.name}
                </option>
              ))}
            </Select>
          </Field>
          <p class="vm-hint" id={id('account-hint')}>
            Com uma conta só para a meta (ex.: a poupança da viagem), o valor guardado é o saldo dela: nada de registrar aporte.
          </p>
        </div>
        {!reserve && (
          <div class="vm-field vm-goal-wide">
            <label class="vm-check">
              <input
                type="checkbox"
                checked={draft.inflation}
                aria-describedby={id('inflation-hint')}
                onChange={flag('inflation')}
              />
              Corrigir o alvo pela inflação (IPCA)
            </label>
            <p class="vm-hint" id={id('inflation-hint')}>
              O valor alvo é em reais de hoje e sobe com o IPCA divulgado a cada mês (com as taxas do Banco Central ligadas em
              Configurações). Mudar o alvo recomeça a correção a partir deste mês.
            </p>
          </div>
        )}
        <div class="vm-goal-wide">
          <Field label="Descrição" id={id('description')} optional>
            <Input id={id('description')} maxLength={300} value={draft.description} onInput={text('description')} />
          </Field>
        </div>
      </div>
      <FormFooter action={action} label={submitLabel} onClose={onClose} />
    </OpenedForm>
  );
}

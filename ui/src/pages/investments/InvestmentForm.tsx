// The form of one investment, new or edited. Checks run in order on submit and only the first
// message shows. An indexer and a quote code exclude each other.
import type { InvestmentInput } from '../../api/investments';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { FormFooter } from '../../components/FormFooter';
import { MemberSelect } from '../../components/MemberSelect';
import { familyOnly } from '../../components/markers';
import { useForm } from '../../lib/form';
import { INVESTMENT_TYPES, type InvestmentDraft, checkInvestmentDraft } from './investmentDraft';
import { OpenedForm } from '../../components/Opened';

interface InvestmentFormProps {
  idPrefix: string;
  initial: InvestmentDraft;
  submitLabel: string;
  members: { userId: string; name: string }[];
  onSubmit: (input: InvestmentInput) => Promise<unknown>;
  onClose: () => void;
}

export function InvestmentForm({ idPrefix, initial, submitLabel, members, onSubmit, onClose }: InvestmentFormProps) {
  const { draft, text, id, action, submit } = useForm({ idPrefix, initial, check: checkInvestmentDraft, onSubmit, onClose });

  const withCode = draft.quoteSymbol.trim() !== '';
  const withIndexer = draft.indexer !== '';
  return (
    <OpenedForm class="vm-inv-form" onSubmit={submit} noValidate>
      <div class="vm-form-grid">
        <Field label="Nome" id={id('name')}>
          <Input id={id('name')} maxLength={60} value={draft.name} onInput={text('name')} autoFocus />
        </Field>
        <Field label="Instituição" id={id('institution')} optional>
          <Input id={id('institution')} maxLength={60} value={draft.institution} onInput={text('institution')} />
        </Field>
        <Field label="Tipo" id={id('type')}>
          <Select id={id('type')} value={draft.type} onChange={text('type')}>
            {INVESTMENT_TYPES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </Select>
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
        <Field label="Valor investido (R$)" id={id('invested')}>
          <MoneyInput id={id('invested')} value={draft.invested} onInput={text('invested')} />
        </Field>
        <Field label="Valor atual (R$)" id={id('current')}>
          <MoneyInput id={id('current')} value={draft.current} onInput={text('current')} />
        </Field>
        <Field label="Quantidade" id={id('quantity')} optional>
          <Input
            id={id('quantity')}
            inputMode="decimal"
            value={draft.quantity}
            onInput={text('quantity')}
            aria-describedby={id('quantity-hint')}
          />
          <p class="vm-hint" id={id('quantity-hint')}>
            Até 8 casas decimais, por exemplo 0,12345678 (cripto) ou 100 (ações).
          </p>
        </Field>
        <Field label="Preço médio (R$)" id={id('price')} optional>
          <MoneyInput id={id('price')} value={draft.averagePrice} onInput={text('averagePrice')} />
        </Field>
        <Field label="Data de aplicação" id={id('date')} optional>
          <Input id={id('date')} type="date" value={draft.applicationDate} onInput={text('applicationDate')} />
        </Field>
      </div>
      <fieldset class="vm-inv-auto">
        <legend class="vm-label">
          Atualização automática<span class="vm-optional"> (opcional)</span>
        </legend>
        <div class="vm-form-grid">
          <Field label="Rende por" id={id('indexer')}>
            <Select id={id('indexer')} value={draft.indexer} onChange={text('indexer')} disabled={withCode}>
              <option value="">Não (atualizo à mão)</option>
              <option value="cdi">% do CDI</option>
              <option value="selic">% da Selic</option>
            </Select>
          </Field>
          <Field label="Percentual (%)" id={id('percent')}>
            <Input
              id={id('percent')}
              inputMode="decimal"
              value={draft.indexerPercent}
              onInput={text('indexerPercent')}
              disabled={!withIndexer}
            />
          </Field>
          <Field label="Código da cotação" id={id('code')}>
            <Input
              id={id('code')}
              class="vm-inv-code"
              maxLength={12}
              placeholder="PETR4, HGLG11, BTC"
              value={draft.quoteSymbol}
              onInput={text('quoteSymbol')}
              disabled={withIndexer}
            />
          </Field>
        </div>
        <p class="vm-hint">
          Precisa das funções online ligadas em Configurações. Pós-fixado (CDB, Tesouro Selic): o valor atual rende pelas
          taxas do Banco Central — desde a data de aplicação, se o valor atual for igual ao investido; senão, a partir de
          hoje (valor conferido no extrato). Aplicações e resgates com data passada entram com o que renderam desde aquela
          data. Ações, FIIs e cripto: com a quantidade preenchida, o valor atual vira quantidade × cotação.
        </p>
      </fieldset>
      <FormFooter action={action} label={submitLabel} onClose={onClose} />
    </OpenedForm>
  );
}

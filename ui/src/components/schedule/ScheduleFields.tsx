// The controls of a recurring schedule shared by the recurring page and the benefit form: the
// day rule ("Cai no", which day, the weekend shift), the amount per business day, and the list of
// next dates that answers a preview.
import type { BusinessShift, DayRule, DaysReference, SchedulePreview } from '../../api/recurring';
import { formatDate } from '../../lib/dates';
import { formatMoney } from '../../lib/format';
import {
  DAYS_REFERENCES,
  HOLIDAYS_OFF,
  N_LABELS,
  type RuleFields,
  SHIFTS,
  businessDaysNote,
  chooseDayRule,
  dayRuleChoices,
} from '../../lib/schedule';
import { Field, Input, MoneyInput, Select } from '../Field';
import { MONEY } from '../markers';
import './schedule.css';

const value = (e: Event) => (e.currentTarget as HTMLInputElement).value;

interface DayRuleFieldsProps {
  idPrefix: string;
  fields: RuleFields;
  onChange: (fields: RuleFields) => void;
  /** The start date's day, when the host knows it. */
  knownDay: number | null;
  /** Whether the rule moves money in an account (a card has no weekend shift). */
  inAccount: boolean;
}

/** "Cai no", the box for n and, for an account, what happens on a weekend or holiday. */
export function DayRuleFields({ idPrefix, fields, onChange, knownDay, inAccount }: DayRuleFieldsProps) {
  const rule = fields.dayRule;
  const shift = inAccount && (rule === 'fixed' || rule === 'calendar_from_end');
  return (
    <>
      <Field label="Cai no" id={`${idPrefix}-day-rule`}>
        <Select
          id={`${idPrefix}-day-rule`}
          value={rule}
          onChange={(e) => onChange(chooseDayRule(fields, value(e) as DayRule))}
        >
          {dayRuleChoices(knownDay).map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </Select>
      </Field>
      {rule !== 'fixed' && (
        <Field label={N_LABELS[rule]} id={`${idPrefix}-day-n`}>
          <Input
            id={`${idPrefix}-day-n`}
            inputMode="numeric"
            maxLength={3}
            value={fields.dayRuleN}
            onInput={(e) => onChange({ ...fields, dayRuleN: value(e) })}
          />
        </Field>
      )}
      {shift && (
        <Field label="Se cair em fim de semana ou feriado" id={`${idPrefix}-shift`}>
          <Select
            id={`${idPrefix}-shift`}
            value={fields.businessShift}
            onChange={(e) => onChange({ ...fields, businessShift: value(e) as BusinessShift })}
          >
            {SHIFTS.map((s) => (
              <option key={s.value} value={s.value}>
                {s.label}
              </option>
            ))}
          </Select>
        </Field>
      )}
    </>
  );
}

/** "Valor por dia útil (R$)" and "Dias úteis de qual mês". */
export function PerBusinessDayFields({
  idPrefix,
  fields,
  onChange,
}: {
  idPrefix: string;
  fields: RuleFields;
  onChange: (fields: RuleFields) => void;
}) {
  return (
    <>
      <Field label="Valor por dia útil (R$)" id={`${idPrefix}-daily`}>
        <MoneyInput
          id={`${idPrefix}-daily`}
          value={fields.dailyAmount}
          onInput={(e) => onChange({ ...fields, dailyAmount: value(e) })}
        />
      </Field>
      <Field label="Dias úteis de qual mês" id={`${idPrefix}-days-ref`}>
        <Select
          id={`${idPrefix}-days-ref`}
          value={fields.daysReference}
          onChange={(e) => onChange({ ...fields, daysReference: value(e) as DaysReference })}
        >
          {DAYS_REFERENCES.map((r) => (
            <option key={r.value} value={r.value}>
              {r.label}
            </option>
          ))}
        </Select>
      </Field>
    </>
  );
}

interface NextDatesProps {
  preview: SchedulePreview;
  /** The daily amount in centavos, when the amount is per business day. */
  daily: number | null;
  /** Whether the schedule counts business days, as the host says. */
  businessDays: boolean;
  /** Shows at most this many dates. */
  limit?: number;
  label?: string;
}

/** The next dates of a preview, with their amounts, and the warning about holidays. */
export function NextDates({ preview, daily, businessDays, limit, label = 'Próximas datas' }: NextDatesProps) {
  const dates = limit === undefined ? preview.nextDates : preview.nextDates.slice(0, limit);
  return (
    <div class="vm-next-dates">
      {dates.length === 0 ? (
        <p class="vm-muted">Nenhuma data a partir de hoje.</p>
      ) : (
        <ul aria-label={label}>
          {dates.map((date, i) => {
            const amount = preview.nextAmounts[i];
            const note = businessDaysNote(preview.nextBusinessDays[i], daily);
            return (
              <li key={date}>
                <span>{formatDate(date)}</span>
                {amount !== null && amount !== undefined && <span class={MONEY}>{formatMoney(amount)}</span>}
                {note && <span class="vm-muted">{note}</span>}
              </li>
            );
          })}
        </ul>
      )}
      {businessDays && !preview.holidaysKnown && <p class="vm-next-warning">{HOLIDAYS_OFF}</p>}
    </div>
  );
}

// "/calendario": one month as a grid of days with what happens on each — entries, card invoices,
// recurring occurrences not generated yet and debt installments — and the items of a chosen day.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ChevronLeft, ChevronRight } from 'lucide-preact';
import { type MonthCalendar, planningCommands } from '../../api/planning';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { MONEY } from '../../components/markers';
import { addMonthsToMonth, formatDate, monthLabel, monthOf, today as localToday } from '../../lib/dates';
import { errorText } from '../../lib/text';
import { STATES, WEEKDAYS, chosenDayIn, dayLabel, itemAmount, itemCount, monthCells, shortNet } from './calendarGrid';
import './calendar.css';

export function CalendarPage() {
  const [today] = useState(localToday);
  const [month, setMonth] = useState(() => monthOf(today));
  const [answer, setAnswer] = useState<MonthCalendar | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [chosen, setChosen] = useState<string | null>(today);
  const shown = useRef(month);

  useEffect(() => {
    shown.current = month;
    setAnswer(null);
    setError(null);
    planningCommands.calendar(month).then(
      (value) => {
        if (shown.current === month) setAnswer(value);
      },
      (err) => {
        if (shown.current === month) setError(errorText(err));
      },
    );
  }, [month]);

  const move = (by: number) => {
    const next = addMonthsToMonth(month, by);
    setMonth(next);
    setChosen(chosenDayIn(next, today));
  };

  // Until the effect clears it, the answer may still be the previous month's.
  const shownAnswer = answer?.month === month ? answer : null;
  const byDate = new Map((shownAnswer?.days ?? []).map((d) => [d.date, d]));
  const chosenDay = chosen && monthOf(chosen) === month ? byDate.get(chosen) : undefined;
  const label = monthLabel(month);

  return (
    <Page
      title="Calendário"
      actions={
        <div class="vm-cal-nav">
          <Button variant="outline" size="icon" aria-label="Mês anterior" title="Mês anterior" onClick={() => move(-1)}>
            <ChevronLeft size={16} aria-hidden="true" />
          </Button>
          <span class="vm-cal-month" aria-live="polite">
            {label}
          </span>
          <Button variant="outline" size="icon" aria-label="Próximo mês" title="Próximo mês" onClick={() => move(1)}>
            <ChevronRight size={16} aria-hidden="true" />
          </Button>
        </div>
      }
      description={
        shownAnswer && (
          <span class="vm-cal-totals">
            Entra <Money value={shownAnswer.totalIn} class="vm-income" /> · sai{' '}
            <Money value={shownAnswer.totalOut} class="vm-expense" />
          </span>
        )
      }
    >
      <ErrorLine text={error} />
      {!shownAnswer && !error && <Loader />}
      {shownAnswer && (
        <div class="vm-cal-layout">
          <Card class="vm-cal-card">
            <CardContent class="vm-cal-body">
              <div class="vm-cal-grid" role="group" aria-label={`Dias de ${label.toLocaleLowerCase('pt-BR')}`}>
                {WEEKDAYS.map((w) => (
                  <div key={w} class="vm-cal-weekday" aria-hidden="true">
                    {w}
                  </div>
                ))}
                {monthCells(month).map((date, i) => {
                  if (!date) return <div key={`e${i}`} class="vm-cal-empty" />;
                  const day = byDate.get(date);
                  const items = day?.items ?? [];
                  const overdue = items.some((it) => it.state === 'overdue');
                  const classes = ['vm-cal-day'];
                  if (date === chosen) classes.push('vm-cal-chosen');
                  if (date === today) classes.push('vm-cal-today');
                  return (
                    <button
                      key={date}
                      type="button"
                      class={classes.join(' ')}
                      aria-label={dayLabel(date, items.length)}
                      aria-pressed={date === chosen}
                      onClick={() => setChosen(date)}
                    >
                      <span class="vm-cal-number">{Number(date.slice(8))}</span>
                      {items.length > 0 && (
                        <span class="vm-cal-count">
                          {itemCount(items.length)}
                          {/* The blank before the mark is a place to break: "• atraso" may go to a line of its own. */}
                          {overdue && (
                            <>
                              {' '}
                              <span class="vm-expense vm-cal-late">• atraso</span>
                            </>
                          )}
                        </span>
                      )}
                      {day && day.net !== 0 && (
                        // The whole amount, or its short label where the cell is too narrow for it.
                        <span class="vm-cal-net">
                          <Money value={day.net} signed class="vm-cal-net-full" />
                          <span class={`${MONEY} vm-cal-net-short ${day.net < 0 ? 'vm-expense' : 'vm-income'}`} aria-hidden="true">
                            {shortNet(day.net)}
                          </span>
                        </span>
                      )}
                    </button>
                  );
                })}
              </div>
            </CardContent>
          </Card>
          <Card class="vm-cal-side">
            <CardHeader>
              <CardTitle>{chosen ? formatDate(chosen) : 'Escolha um dia'}</CardTitle>
              <CardDescription>
                Lançamentos em conta, faturas, recorrências e parcelas de dívida. Compra no cartão aparece no vencimento da
                fatura.
              </CardDescription>
            </CardHeader>
            <CardContent>
              {chosenDay && chosenDay.items.length > 0 ? (
                <ul class="vm-cal-items" aria-label="Itens do dia">
                  {chosenDay.items.map((item, i) => (
                    <li key={i} class="vm-cal-item">
                      <span class={`vm-cal-state vm-cal-state-${item.state}`}>{STATES[item.state]}</span>
                      <span class="vm-cal-label">
                        {item.label}
                        {item.detail && <span class="vm-muted"> · {item.detail}</span>}
                      </span>
                      <span
                        class={[
                          'vm-cal-amount',
                          item.amount !== null && item.amount !== 0 ? MONEY : 'vm-muted',
                          item.amount !== null && item.amount > 0 ? 'vm-income' : '',
                          item.amount !== null && item.amount < 0 ? 'vm-expense' : '',
                        ]
                          .filter(Boolean)
                          .join(' ')}
                      >
                        {itemAmount(item)}
                      </span>
                    </li>
                  ))}
                </ul>
              ) : (
                <p class="vm-muted">Nada neste dia.</p>
              )}
            </CardContent>
          </Card>
        </div>
      )}
    </Page>
  );
}

// "/lancamentos/divisao": the expenses the family divided among its members — what each one paid
// and owed, who pays whom in the fewest payments — and the settlements between members, which
// can be registered and undone. Every answer replaces the whole overview.
import { useEffect, useState } from 'preact/hooks';
import { ArrowLeft, ArrowRight, HandCoins, Undo2, Users } from 'lucide-preact';
import { type Debt, type SharingOverview, sharingCommands } from '../../api/sharing';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Field, Input, MoneyInput, Select } from '../../components/Field';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { Skeleton } from '../../components/Skeleton';
import { useAction } from '../../lib/action';
import { formatDate, parseDate, today } from '../../lib/dates';
import { formatMoney, parseMoney } from '../../lib/format';
import { href } from '../../lib/router';
import { errorText } from '../../lib/text';
import { family, loadFamily } from '../../stores/family';
import './sharing.css';

interface SettlementDraft {
  from: string;
  to: string;
  amount: string;
  date: string;
}

export function SharingPage() {
  const [overview, setOverview] = useState<SharingOverview | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [draft, setDraft] = useState<SettlementDraft>(() => ({ from: '', to: '', amount: '', date: today() }));
  useEffect(() => {
    sharingCommands.overview().then(setOverview, (err) => setFailure(errorText(err)));
    if (!family.value) loadFamily().catch(() => undefined);
  }, []);

  const fill = (debt: Debt) => setDraft((d) => ({ ...d, from: debt.fromUserId, to: debt.toUserId, amount: formatMoney(debt.amount, { symbol: false }) }));

  return (
    <div class="vm-sharing">
      <a class="vm-back-link" href={href('/lancamentos')}>
        <ArrowLeft size={14} aria-hidden="true" /> Lançamentos
      </a>
      <Page
        title="Divisão na família"
        description="Despesas divididas (em Lançamentos, pelo ícone do clipe): quanto cada um pagou, quanto era a parte dele e quem deve a quem."
      >
        <ErrorLine text={failure} />
        {overview === null ? (
          !failure && (
            <div class="vm-sharing-members">
              {[0, 1].map((i) => (
                <Card key={i} class="vm-sharing-member">
                  <Skeleton width="60%" height="20px" />
                  <Skeleton width="40%" height="28px" />
                </Card>
              ))}
            </div>
          )
        ) : (
          <>
            <MemberCards overview={overview} />
            <DebtsCard overview={overview} onSettle={fill} />
            <SettlementCard overview={overview} draft={draft} setDraft={setDraft} onAnswer={setOverview} />
          </>
        )}
      </Page>
    </div>
  );
}

function MemberCards({ overview }: { overview: SharingOverview }) {
  return (
    <div class="vm-sharing-members">
      {overview.members.map((m) => (
        <Card key={m.userId} class="vm-sharing-member">
          <div class="vm-sharing-member-head">
            <span class="vm-sharing-badge" aria-hidden="true">
              {(m.name.trim().charAt(0) || '?').toLocaleUpperCase('pt-BR')}
            </span>
            <span class="vm-sharing-name">{m.name}</span>
          </div>
          <Money value={m.balance} signed class="vm-sharing-balance" />
          <p class="vm-muted vm-sharing-line">
            {m.balance > 0 ? 'tem a receber' : m.balance < 0 ? 'deve' : 'em dia'}
            {' · pagou '}
            <span class="vm-money vm-sharing-nowrap">{formatMoney(m.paid)}</span>
            {' · parte '}
            <span class="vm-money vm-sharing-nowrap">{formatMoney(m.share)}</span>
          </p>
        </Card>
      ))}
    </div>
  );
}

function DebtsCard({ overview, onSettle }: { overview: SharingOverview; onSettle: (debt: Debt) => void }) {
  const n = overview.sharedCount;
  return (
    <Card>
      <CardHeader>
        <CardTitle class="vm-sharing-title">
          <Users size={16} aria-hidden="true" /> Quem deve a quem
        </CardTitle>
        <CardDescription>
          {n === 0 ? 'Nenhuma despesa dividida ainda.' : `${n} ${n === 1 ? 'despesa dividida' : 'despesas divididas'}. Já simplificado: o menor número de acertos.`}
        </CardDescription>
      </CardHeader>
      <CardContent>
        {overview.debts.length === 0 ? (
          <p class="vm-muted vm-sharing-empty">Ninguém deve nada: está tudo acertado.</p>
        ) : (
          <ul class="vm-sharing-list" aria-label="Quem deve a quem">
            {overview.debts.map((d) => (
              <li key={`${d.fromUserId}-${d.toUserId}`} class="vm-sharing-debt">
                <span class="vm-sharing-who">
                  <strong>{d.fromName}</strong>
                  <ArrowRight size={14} role="img" aria-label="paga a" />
                  <strong>{d.toName}</strong>
                </span>
                <Money value={d.amount} class="vm-sharing-amount" />
                <Button size="sm" variant="outline" onClick={() => onSettle(d)}>
                  Registrar acerto
                </Button>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

interface SettlementCardProps {
  overview: SharingOverview;
  draft: SettlementDraft;
  setDraft: (update: (d: SettlementDraft) => SettlementDraft) => void;
  onAnswer: (overview: SharingOverview) => void;
}

function SettlementCard({ overview, draft, setDraft, onAnswer }: SettlementCardProps) {
  const action = useAction();
  const undoing = useAction();
  const members = family.value?.members ?? [];
  const change = (key: keyof SettlementDraft) => (e: Event) => {
    const value = (e.currentTarget as HTMLInputElement).value;
    setDraft((d) => {
      const next = { ...d, [key]: value };
      // The receiver is never the payer.
      if (key === 'from' && next.to === value) next.to = '';
      return next;
    });
  };
  const submit = async (e: Event) => {
    e.preventDefault();
    if (!draft.from || !draft.to) return action.fail('Escolha quem pagou e quem recebeu.');
    const amount = parseMoney(draft.amount);
    if (amount === undefined || amount <= 0) return action.fail('Informe o valor do acerto.');
    if (!parseDate(draft.date)) return action.fail('Informe uma data válida.');
    await action.run(async () => {
      onAnswer(await sharingCommands.addSettlement({ fromUserId: draft.from, toUserId: draft.to, amount, date: draft.date }));
      setDraft((d) => ({ ...d, amount: '' }));
    });
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle class="vm-sharing-title">
          <HandCoins size={16} aria-hidden="true" /> Registrar acerto
        </CardTitle>
        <CardDescription>Quando alguém paga ao outro (Pix, dinheiro). O acerto só zera a conta entre vocês.</CardDescription>
      </CardHeader>
      <CardContent class="vm-sharing-settle">
        <form class="vm-sharing-form" onSubmit={submit} noValidate>
          <div class="vm-form-grid">
            <Field label="Quem pagou" id="acerto-de">
              <Select id="acerto-de" value={draft.from} onChange={change('from')}>
                <option value="">Escolha…</option>
                {members.map((m) => (
                  <option key={m.userId} value={m.userId}>
                    {m.name}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="Para quem" id="acerto-para">
              <Select id="acerto-para" value={draft.to} onChange={change('to')}>
                <option value="">Escolha…</option>
                {members
                  .filter((m) => m.userId !== draft.from)
                  .map((m) => (
                    <option key={m.userId} value={m.userId}>
                      {m.name}
                    </option>
                  ))}
              </Select>
            </Field>
            <Field label="Valor (R$)" id="acerto-valor">
              <MoneyInput id="acerto-valor" value={draft.amount} onInput={change('amount')} />
            </Field>
            <Field label="Data" id="acerto-data">
              <Input id="acerto-data" type="date" value={draft.date} onInput={change('date')} />
            </Field>
          </div>
          <ErrorLine text={action.error} />
          <div>
            <Button type="submit" disabled={action.busy}>
              Registrar acerto
            </Button>
          </div>
        </form>
        {overview.settlements.length > 0 && (
          <div class="vm-sharing-done">
            <h3 class="vm-sharing-subtitle">Acertos registrados</h3>
            <ul class="vm-sharing-list" aria-label="Acertos registrados">
              {overview.settlements.map((s) => (
                <li key={s.id} class="vm-sharing-settlement">
                  <span class="vm-muted">{formatDate(s.date)}</span>
                  <span class="vm-sharing-who">
                    {s.fromName} pagou {s.toName}
                  </span>
                  <Money value={s.amount} class="vm-sharing-amount" />
                  <Button size="sm" variant="ghost" disabled={undoing.busy} onClick={() => undoing.run(async () => onAnswer(await sharingCommands.undoSettlement(s.id)))}>
                    <Undo2 size={14} aria-hidden="true" /> Desfazer
                  </Button>
                </li>
              ))}
            </ul>
            <ErrorLine text={undoing.error} />
          </div>
        )}
      </CardContent>
    </Card>
  );
}

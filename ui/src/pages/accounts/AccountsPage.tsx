// "/contas": the total of the active accounts, the accounts, the benefit cards (vales) and the
// archived accounts. The owner creates, edits, archives, reactivates and deletes them.
import { useEffect, useState } from 'preact/hooks';
import { Archive, Landmark, Plus, Ticket, Wallet } from 'lucide-preact';
import type { AccountView } from '../../api/accounts';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { ownerOnly } from '../../components/markers';
import { today } from '../../lib/dates';
import { href } from '../../lib/router';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import { loadCategories } from '../../stores/categories';
import { family } from '../../stores/family';
import * as recurring from '../../stores/recurring';
import { AccountForm } from './AccountForm';
import { AccountRow } from './AccountRow';
import { BenefitForm } from './BenefitForm';
import { accountDraftFrom, newAccountDraft } from './accountDraft';
import './accounts.css';

/** Which form is open: one at a time. */
type Open = { kind: 'none' } | { kind: 'new' } | { kind: 'benefit' } | { kind: 'edit'; id: string };

export function AccountsPage() {
  const [failure, setFailure] = useState<string | null>(null);
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  const [benefitFailure, setBenefitFailure] = useState<string | null>(null);
  useEffect(() => {
    accounts.load().then(
      () => setFailure(null),
      (err) => setFailure(errorText(err)),
    );
    // The benefit card shows each vale's monthly credit and offers income categories for a new one.
    Promise.all([recurring.load(), loadCategories()]).catch((err) => setBenefitFailure(errorText(err)));
  }, []);

  const overview = accounts.overview.value;
  if (failure) {
    return (
      <Page title="Contas">
        <ErrorLine text={failure} />
      </Page>
    );
  }
  if (!overview) {
    return (
      <Page title="Contas">
        <Loader />
      </Page>
    );
  }

  const members = family.value?.members ?? [];
  const holder = (a: AccountView) => members.find((m) => m.userId === a.ownerUserId)?.name ?? null;
  const close = () => setOpen({ kind: 'none' });
  const rules = recurring.overview.value?.items ?? [];
  const creditOf = (id: string) => rules.find((r) => r.accountId === id && r.type === 'income' && r.status === 'active');
  const row = (a: AccountView) =>
    open.kind === 'edit' && open.id === a.id ? (
      <li key={a.id} class="vm-account-row vm-account-row-form">
        <AccountForm
          idPrefix={`conta-${a.id}`}
          initial={accountDraftFrom(a)}
          submitLabel="Salvar"
          offerBenefit={a.type === 'benefit'}
          onSubmit={(input) => accounts.update(a.id, input)}
          onClose={close}
        />
      </li>
    ) : (
      <AccountRow
        key={a.id}
        account={a}
        holder={holder(a)}
        credit={a.type === 'benefit' ? creditOf(a.id) : undefined}
        onEdit={() => setOpen({ kind: 'edit', id: a.id })}
      />
    );

  const active = overview.accounts.filter((a) => a.active && a.type !== 'benefit');
  const benefits = overview.accounts.filter((a) => a.active && a.type === 'benefit');
  const archived = overview.accounts.filter((a) => !a.active);
  const benefitTotal = benefits.reduce((sum, a) => sum + a.currentBalance, 0);

  return (
    <Page title="Contas">
      <Card>
        <CardHeader>
          <CardTitle class="vm-title-icon">
            <Wallet size={18} aria-hidden="true" /> Saldo total das contas ativas
          </CardTitle>
        </CardHeader>
        <CardContent>
          <p class="vm-accounts-total">
            <Money value={overview.activeTotal} />
          </p>
          <p class="vm-hint">Saldo inicial mais as movimentações confirmadas desde a data dele.</p>
        </CardContent>
      </Card>

      <Card>
        <CardHeader class="vm-card-header-row">
          <CardTitle class="vm-title-icon">
            <Landmark size={18} aria-hidden="true" /> Contas ativas
          </CardTitle>
          {open.kind !== 'new' && (
            <Button size="sm" onClick={() => setOpen({ kind: 'new' })} {...ownerOnly}>
              <Plus size={16} aria-hidden="true" /> Nova conta
            </Button>
          )}
        </CardHeader>
        <CardContent>
          {open.kind === 'new' && (
            <AccountForm
              idPrefix="conta-nova"
              initial={newAccountDraft(today())}
              submitLabel="Criar conta"
              offerBenefit={false}
              onSubmit={(input) => accounts.create(input)}
              onClose={close}
            />
          )}
          {active.length > 0 ? (
            <ul class="vm-account-list" aria-label="Contas ativas">
              {active.map(row)}
            </ul>
          ) : (
            open.kind !== 'new' && <p class="vm-muted">Nenhuma conta ativa. Cadastre a primeira.</p>
          )}
        </CardContent>
      </Card>

      <Card>
        <CardHeader class="vm-card-header-row">
          <div class="vm-card-heading">
            <CardTitle class="vm-title-icon">
              <Ticket size={18} aria-hidden="true" /> Vales
            </CardTitle>
            <CardDescription>
              Refeição, alimentação e outros benefícios com saldo. Gastos no vale são lançados nele como numa conta.
            </CardDescription>
            {benefits.length > 0 && (
              <p class="vm-benefit-total">
                <Wallet size={15} aria-hidden="true" /> Saldo nos vales: <Money value={benefitTotal} />.
              </p>
            )}
          </div>
          {open.kind !== 'benefit' && (
            <Button size="sm" onClick={() => setOpen({ kind: 'benefit' })} {...ownerOnly}>
              <Plus size={16} aria-hidden="true" /> Novo vale
            </Button>
          )}
        </CardHeader>
        <CardContent>
          <ErrorLine text={benefitFailure} />
          {open.kind === 'benefit' && <BenefitForm onClose={close} />}
          {benefits.length > 0 ? (
            <ul class="vm-account-list" aria-label="Vales">
              {benefits.map(row)}
            </ul>
          ) : (
            open.kind !== 'benefit' && <p class="vm-muted">Nenhum vale ainda.</p>
          )}
          {benefits.length > 0 && (
            <p class="vm-benefit-link">
              <a href={href('/lancamentos/recorrentes')}>Ajustar os créditos em Recorrentes</a>
            </p>
          )}
        </CardContent>
      </Card>

      {archived.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle class="vm-title-icon">
              <Archive size={18} aria-hidden="true" /> Arquivadas
            </CardTitle>
            <CardDescription>Não entram no total. O histórico continua guardado.</CardDescription>
          </CardHeader>
          <CardContent>
            <ul class="vm-account-list" aria-label="Arquivadas">
              {archived.map(row)}
            </ul>
          </CardContent>
        </Card>
      )}
    </Page>
  );
}

// "/dividas": what the family still owes, each debt with its installments, rate, system and
// progress, the form of a new debt, and the settled and archived debts in a block that keeps
// its open state between visits.
import { useEffect, useState } from 'preact/hooks';
import { signal } from '@preact/signals';
import { Archive, ChevronDown, Landmark, Plus, Receipt } from 'lucide-preact';
import { type CategoryChoice, type LiabilityView, listCategories } from '../../api/liabilities';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { STORAGE_KEYS, readStored, writeStored } from '../../lib/storage';
import { errorText } from '../../lib/text';
import * as accounts from '../../stores/accounts';
import { family } from '../../stores/family';
import * as liabilities from '../../stores/liabilities';
import { LiabilityForm } from './LiabilityForm';
import { LiabilityRow } from './LiabilityRow';
import { expenseCategories, newLiabilityDraft } from './liabilityDraft';
import './liabilities.css';

/** The family's categories as last read by this page. */
const categories = signal<CategoryChoice[] | null>(null);

export function LiabilitiesPage() {
  const [failure, setFailure] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [creating, setCreating] = useState(false);
  const [archivedOpen, setArchivedOpen] = useState(() => readStored(STORAGE_KEYS.settledDebtsOpen) === '1');
  useEffect(() => {
    Promise.all([
      liabilities.load(),
      accounts.load(),
      listCategories().then((answer) => {
        categories.value = answer;
      }),
    ]).then(
      () => setLoaded(true),
      (err) => setFailure(errorText(err)),
    );
  }, []);

  const overview = liabilities.overview.value;
  if (failure) {
    return (
      <Page title="Dívidas">
        <ErrorLine text={failure} />
      </Page>
    );
  }
  if (!loaded || !overview) {
    return (
      <Page title="Dívidas">
        <Loader />
      </Page>
    );
  }

  const members = family.value?.members ?? [];
  const activeAccounts = (accounts.overview.value?.accounts ?? []).filter((a) => a.active);
  const sortedCategories = expenseCategories(categories.value ?? []);
  const row = (l: LiabilityView) => (
    <LiabilityRow key={l.id} liability={l} members={members} accounts={activeAccounts} categories={sortedCategories} />
  );
  const active = overview.liabilities.filter((l) => l.active);
  const inactive = overview.liabilities.filter((l) => !l.active);
  const toggleArchived = () => {
    const next = !archivedOpen;
    setArchivedOpen(next);
    writeStored(STORAGE_KEYS.settledDebtsOpen, next ? '1' : '0');
  };

  return (
    <Page title="Dívidas">
      <Card>
        <CardHeader>
          <CardTitle class="vm-title-icon">
            <Receipt size={18} aria-hidden="true" /> Saldo devedor das dívidas ativas
          </CardTitle>
        </CardHeader>
        <CardContent>
          <p class="vm-debts-total">
            <Money value={overview.activeTotalBalance} />
          </p>
          <p class="vm-hint">
            Financiamentos, empréstimos e outras dívidas. Faturas de cartão ficam na tela de Cartões.
          </p>
        </CardContent>
      </Card>

      <p class="vm-debts-note">
        Registrar um pagamento conta a parcela e reduz o saldo devedor. Escolhendo a conta, a saída do dinheiro já é
        lançada nela como despesa; sem conta, só a dívida muda.
      </p>

      <Card>
        <CardHeader class="vm-card-header-row">
          <CardTitle class="vm-title-icon">
            <Landmark size={18} aria-hidden="true" /> Dívidas ativas
          </CardTitle>
          {!creating && (
            <Button size="sm" onClick={() => setCreating(true)}>
              <Plus size={16} aria-hidden="true" /> Nova dívida
            </Button>
          )}
        </CardHeader>
        <CardContent>
          {creating && (
            <LiabilityForm
              idPrefix="divida-nova"
              initial={newLiabilityDraft()}
              submitLabel="Cadastrar dívida"
              members={members}
              onSubmit={(input) => liabilities.create(input)}
              onClose={() => setCreating(false)}
            />
          )}
          {active.length > 0 ? (
            <ul class="vm-debt-list" aria-label="Dívidas ativas">
              {active.map(row)}
            </ul>
          ) : (
            !creating && <p class="vm-muted">Nenhuma dívida ativa.</p>
          )}
        </CardContent>
      </Card>

      {inactive.length > 0 && (
        <Card>
          <CardHeader>
            <button
              type="button"
              class="vm-debts-toggle"
              aria-expanded={archivedOpen}
              aria-controls="dividas-quitadas"
              onClick={toggleArchived}
            >
              <CardTitle class="vm-title-icon">
                <Archive size={18} aria-hidden="true" /> Quitadas e arquivadas
                <span class="vm-debts-count">{inactive.length}</span>
              </CardTitle>
              <ChevronDown size={18} aria-hidden="true" class={archivedOpen ? 'vm-chevron vm-chevron-open' : 'vm-chevron'} />
            </button>
            <CardDescription>Não entram no saldo devedor. O histórico de pagamentos continua guardado.</CardDescription>
          </CardHeader>
          {archivedOpen && (
            <CardContent id="dividas-quitadas">
              <ul class="vm-debt-list" aria-label="Quitadas e arquivadas">
                {inactive.map(row)}
              </ul>
            </CardContent>
          )}
        </Card>
      )}
    </Page>
  );
}

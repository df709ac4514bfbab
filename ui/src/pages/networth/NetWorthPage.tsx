// "/patrimonio": what the family has minus what it owes, the change against the last stored
// month, the history of the last 24 stored months and the other assets. The net worth is asked
// again whenever the total of the active assets changes.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ArrowDownRight, ArrowUpRight } from 'lucide-preact';
import { type Patrimony, changeSinceLabel, patrimonyCommands } from '../../api/patrimony';
import { Card, CardContent, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { Page } from '../../components/Page';
import { familyUse } from '../../stores/preferences';
import * as assets from '../../stores/assets';
import { errorText } from '../../lib/text';
import { href } from '../../lib/router';
import { AssetsCard } from './AssetsCard';
import { HistoryCard } from './HistoryCard';
import './networth.css';

interface PartLine {
  label: string;
  value: number;
  to?: string;
}

function PartsCard({ title, total, lines }: { title: string; total: number; lines: PartLine[] }) {
  return (
    <Card>
      <CardHeader class="vm-card-header-row">
        <CardTitle>{title}</CardTitle>
        <Money value={total} class="vm-networth-part-total" />
      </CardHeader>
      <CardContent>
        <ul class="vm-networth-parts">
          {lines.map((l) => (
            <li key={l.label}>
              {l.to ? (
                <a class="vm-networth-link" href={href(l.to)}>
                  {l.label}
                </a>
              ) : (
                <span>{l.label}</span>
              )}
              <Money value={l.value} />
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

export function NetWorthPage() {
  const [patrimony, setPatrimony] = useState<Patrimony | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const asked = useRef(0);
  const load = () => {
    const mine = ++asked.current;
    patrimonyCommands.get().then(
      (answer) => {
        if (mine !== asked.current) return;
        setPatrimony(answer);
        setFailure(null);
      },
      (err) => {
        if (mine === asked.current) setFailure(errorText(err));
      },
    );
  };
  useEffect(load, []);

  // Every change of the active assets' total asks again; the first total known is the one the
  // net worth just read.
  const total = assets.overview.value?.activeTotal;
  const seenTotal = useRef(assets.overview.peek()?.activeTotal);
  useEffect(() => {
    if (total === undefined) return;
    if (seenTotal.current !== undefined && seenTotal.current !== total) load();
    seenTotal.current = total;
  }, [total]);

  const subject = familyUse.value ? 'a família' : 'você';
  if (!patrimony) {
    return <Page title="Patrimônio">{failure ? <ErrorLine text={failure} /> : <Loader />}</Page>;
  }
  const { current, changeFromPrevious: change } = patrimony;
  return (
    <Page title="Patrimônio">
      <ErrorLine text={failure ?? undefined} />
      <Card>
        <CardHeader>
          <CardTitle>Patrimônio líquido</CardTitle>
        </CardHeader>
        <CardContent>
          <p class="vm-networth-net">
            <Money value={current.net} />
          </p>
          {change === null ? (
            <p class="vm-muted vm-networth-change">{`O que ${subject} tem menos o que deve.`}</p>
          ) : (
            <p class="vm-networth-change">
              <span class={change >= 0 ? 'vm-income' : 'vm-expense'}>
                {change >= 0 ? (
                  <ArrowUpRight size={16} aria-hidden="true" class="vm-networth-arrow" />
                ) : (
                  <ArrowDownRight size={16} aria-hidden="true" class="vm-networth-arrow" />
                )}
                <Money value={change} signed />
              </span>
              <span class="vm-muted"> {changeSinceLabel(patrimony) ?? 'em relação ao mês anterior'}</span>
            </p>
          )}
        </CardContent>
      </Card>

      <div class="vm-networth-grid">
        <PartsCard
          title={`O que ${subject} tem`}
          total={current.totalAssets}
          lines={[
            { label: 'Contas', value: current.accounts, to: '/contas' },
            { label: 'Investimentos', value: current.investments, to: '/investimentos' },
            { label: 'Bens (veículos, imóveis…)', value: current.assets },
          ]}
        />
        <PartsCard
          title={`O que ${subject} deve`}
          total={current.totalLiabilities}
          lines={[
            { label: 'Dívidas (financiamentos, empréstimos)', value: current.liabilities, to: '/dividas' },
            { label: 'Cartões (parcelas em aberto)', value: current.cards, to: '/cartoes' },
          ]}
        />
      </div>

      <HistoryCard history={patrimony.history} />
      <AssetsCard />
    </Page>
  );
}

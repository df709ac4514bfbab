// The online features: one switch each, their last update and the refresh on request.
import { useEffect, useState } from 'preact/hooks';
import { RefreshCw, WifiOff } from 'lucide-preact';
import { onlineCommands } from '../../api/settings';
import type { OnlineFeature, OnlineStatus } from '../../api/types';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { useAction } from '../../lib/action';
import { errorText } from '../../lib/text';
import { online, refreshOnline, refreshing } from '../../stores/online';
import { localStampText } from './format';
import { CheckRow } from './shared';

const FEATURES: { feature: OnlineFeature; title: string; text: string; source: string }[] = [
  {
    feature: 'rates',
    title: 'Taxas do Banco Central',
    text:
      'CDI, Selic e IPCA. Investimentos com indexador (ex.: 110% do CDI, Tesouro Selic) rendem sozinhos, e metas ' +
      'marcadas para corrigir pela inflação têm o alvo atualizado.',
    source: 'api.bcb.gov.br',
  },
  {
    feature: 'holidays',
    title: 'Feriados nacionais',
    text:
      'Vencimento de fatura e recorrências marcadas para dia útil passam do feriado para o próximo dia útil (fins ' +
      'de semana já contam sem internet).',
    source: 'brasilapi.com.br',
  },
  {
    feature: 'quotes',
    title: 'Cotações',
    text: 'Ações e FIIs da B3 e criptomoedas: o valor atual do investimento com código e quantidade vira quantidade × cotação.',
    source: 'Yahoo Finance e CoinGecko',
  },
];

function lastFetchText(lastFetch: string | null): string {
  if (!lastFetch) return 'Ainda não atualizado.';
  return `Atualizado em ${localStampText(lastFetch)}.`;
}

export function OnlineFeatures() {
  const [statuses, setStatuses] = useState<OnlineStatus[] | undefined>(undefined);
  const [loadError, setLoadError] = useState<string | undefined>(undefined);
  const action = useAction();

  useEffect(() => {
    let live = true;
    onlineCommands.status().then(
      (answer) => live && setStatuses(answer),
      (err) => live && setLoadError(errorText(err)),
    );
    return () => {
      live = false;
    };
  }, []);

  // A new refresh answer brings the statuses it left.
  const refreshed = online.value;
  useEffect(() => {
    if (refreshed) setStatuses(refreshed.statuses);
  }, [refreshed]);

  if (loadError) return <ErrorLine text={loadError} />;
  if (!statuses) return <Loader variant="compact" />;

  const change = (feature: OnlineFeature, enabled: boolean) =>
    void action.run(async () => {
      setStatuses(await onlineCommands.setFeature(feature, enabled));
      if (enabled) refreshOnline(false).catch((err) => console.error('[online] falha:', errorText(err)));
    });
  const anyEnabled = statuses.some((s) => s.enabled);
  const changes = refreshed?.changes ?? [];

  return (
    <>
      {FEATURES.map(({ feature, title, text, source }) => {
        const status = statuses.find((s) => s.feature === feature);
        const enabled = status?.enabled ?? false;
        return (
          <CheckRow
            key={feature}
            checked={enabled}
            disabled={action.busy}
            onChange={(checked) => change(feature, checked)}
            title={title}
          >
            <span class="vm-settings-feature-line">
              {text} Fonte: {source}.
            </span>
            {enabled && status && <span class="vm-settings-feature-line">{lastFetchText(status.lastFetch)}</span>}
            {enabled && status?.lastError && (
              <span class="vm-settings-feature-error">
                <WifiOff size={14} aria-hidden="true" /> Última tentativa falhou: {status.lastError}. O app usa os
                últimos dados guardados.
              </span>
            )}
          </CheckRow>
        );
      })}
      <div class="vm-settings-inline">
        <Button
          variant="outline"
          size="sm"
          disabled={!anyEnabled || refreshing.value || action.busy}
          onClick={() => void action.run(() => refreshOnline(true))}
        >
          <RefreshCw size={14} class={refreshing.value ? 'vm-spin' : undefined} aria-hidden="true" /> Atualizar agora
        </Button>
        <span class="vm-settings-note">Nada é enviado: o app só baixa taxas, feriados e cotações públicas.</span>
      </div>
      {changes.length > 0 && (
        <ul class="vm-settings-shaded" aria-label="O que mudou na última atualização">
          {changes.map((c) => (
            <li key={`${c.kind}-${c.id}`}>
              {c.kind === 'goal' ? 'Meta' : 'Investimento'} {c.name}: <Money value={c.before} /> →{' '}
              <Money value={c.after} />
            </li>
          ))}
        </ul>
      )}
      <ErrorLine text={action.error} />
    </>
  );
}

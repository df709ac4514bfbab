// The compound-interest calculator: what an initial amount and a monthly contribution become at a
// yearly rate or a share of the real CDI, recomputed on every keystroke.
import { useEffect, useState } from 'preact/hooks';
import { toolsCommands } from '../../api/tools';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { Input, Label, MoneyInput, Select } from '../../components/Field';
import { Legend, useHiddenSeries } from '../../components/charts';
import { MILESTONES, RATE_MESSAGE, type RateMode, TERMS, calculatorRateBp, growth, yearsText } from '../../lib/compound';
import { formatMoney, formatPercentBp, parseMoney } from '../../lib/format';
import { compactMoney } from '../../lib/periods';
import { GrowthChart, INVESTED_SERIES, TOTAL_SERIES } from './GrowthChart';

type Cdi = { state: 'loading' } | { state: 'none' } | { state: 'known'; bp: number };

export function CompoundCard() {
  const [initialText, setInitialText] = useState('1.000,00');
  const [monthlyText, setMonthlyText] = useState('300,00');
  const [years, setYears] = useState(10);
  const [mode, setMode] = useState<RateMode>('cdi');
  const [cdiText, setCdiText] = useState('100');
  const [yearText, setYearText] = useState('10');
  const [cdi, setCdi] = useState<Cdi>({ state: 'loading' });
  const [hidden, toggle] = useHiddenSeries();

  useEffect(() => {
    let live = true;
    const none = () => {
      if (!live) return;
      setCdi({ state: 'none' });
      setMode('year');
    };
    toolsCommands.currentCdiAnnual().then((bp) => {
      if (typeof bp === 'number' && live) setCdi({ state: 'known', bp });
      else none();
    }, none);
    return () => {
      live = false;
    };
  }, []);

  const cdiBp = cdi.state === 'known' ? cdi.bp : null;
  const rate = calculatorRateBp(mode, cdiBp, cdiText, yearText);
  const months = Math.max(years, ...MILESTONES) * 12;
  const points = rate === undefined ? [] : growth(parseMoney(initialText) ?? 0, parseMoney(monthlyText) ?? 0, months, rate);
  const end = points[years * 12];
  const yearly = points.filter((p) => p.month % 12 === 0 && p.month <= years * 12).map((p) => ({ years: p.month / 12, ...p }));

  return (
    <Card>
      <CardHeader>
        <CardTitle>Juros compostos</CardTitle>
        <CardDescription>
          Quanto o seu dinheiro vira investindo todo mês. O aporte entra no fim de cada mês; o rendimento é bruto (sem IR).
        </CardDescription>
      </CardHeader>
      <CardContent class="vm-tools-stack">
        <div class="vm-tools-fields">
          <div class="vm-field">
            <Label for="juros-inicial">Valor inicial (R$)</Label>
            <MoneyInput id="juros-inicial" value={initialText} onInput={(e) => setInitialText(e.currentTarget.value)} />
          </div>
          <div class="vm-field">
            <Label for="juros-aporte">Aporte por mês (R$)</Label>
            <MoneyInput id="juros-aporte" value={monthlyText} onInput={(e) => setMonthlyText(e.currentTarget.value)} />
          </div>
          <div class="vm-field">
            <Label for="juros-prazo">Prazo</Label>
            <Select id="juros-prazo" value={String(years)} onChange={(e) => setYears(Number(e.currentTarget.value))}>
              {TERMS.map((n) => (
                <option key={n} value={String(n)}>
                  {yearsText(n)}
                </option>
              ))}
            </Select>
          </div>
          <div class="vm-field">
            <Label for="juros-modo">Rendimento</Label>
            <Select id="juros-modo" value={mode} onChange={(e) => setMode(e.currentTarget.value as RateMode)}>
              <option value="cdi" disabled={cdi.state === 'none'}>
                % do CDI
              </option>
              <option value="year">% ao ano</option>
            </Select>
          </div>
          <div class="vm-field">
            <Label for="juros-taxa">{mode === 'cdi' ? 'Percentual do CDI' : 'Taxa ao ano'}</Label>
            <Input
              id="juros-taxa"
              inputMode="decimal"
              invalid={rate === undefined}
              value={mode === 'cdi' ? cdiText : yearText}
              onInput={(e) => (mode === 'cdi' ? setCdiText : setYearText)(e.currentTarget.value)}
            />
          </div>
        </div>
        <p class="vm-hint" aria-live="polite">
          {cdi.state === 'loading'
            ? 'Buscando o CDI…'
            : cdi.state === 'none'
              ? 'Ligue as taxas do Banco Central em Configurações para usar o CDI real.'
              : `CDI atual: ${formatPercentBp(cdi.bp)} a.a.${rate !== undefined ? ` · usando ${formatPercentBp(rate)} a.a.` : ''}`}
        </p>

        {rate === undefined || !end ? (
          <p class="vm-error-line" role="alert">
            {RATE_MESSAGE}
          </p>
        ) : (
          <>
            <div class="vm-tools-tiles">
              <div class="vm-tools-tile">
                <span class="vm-tools-tile-label">Total em {yearsText(years)}</span>
                <span class="vm-money vm-tools-tile-value vm-tools-tile-large">{formatMoney(end.total)}</span>
              </div>
              <div class="vm-tools-tile">
                <span class="vm-tools-tile-label">Você aplicou</span>
                <span class="vm-money vm-tools-tile-value">{formatMoney(end.invested)}</span>
              </div>
              <div class="vm-tools-tile">
                <span class="vm-tools-tile-label">Juros</span>
                <span class="vm-money vm-tools-tile-value vm-income">{formatMoney(end.total - end.invested)}</span>
              </div>
            </div>
            <div class="vm-chart-block">
              <Legend series={[TOTAL_SERIES, INVESTED_SERIES]} hidden={hidden} onToggle={toggle} />
              <GrowthChart points={yearly} hidden={hidden} />
            </div>
            <div class="vm-tools-milestones">
              {MILESTONES.map((n) => {
                const p = points[n * 12];
                return (
                  <div key={n} class="vm-tools-tile">
                    <span class="vm-tools-tile-label">Em {n} anos</span>
                    <span class="vm-money vm-tools-tile-value">{formatMoney(p.total)}</span>
                    <span class="vm-hint">
                      juros <span class="vm-money">{compactMoney(p.total - p.invested)}</span>
                    </span>
                  </div>
                );
              })}
            </div>
          </>
        )}
      </CardContent>
    </Card>
  );
}

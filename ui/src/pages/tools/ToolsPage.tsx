// "/ferramentas": the compound-interest calculator and the 50/30/20 comparison. Loaded on its
// first visit, as a file of its own.
import { Page } from '../../components/Page';
import { CompoundCard } from './CompoundCard';
import { SplitCard } from './SplitCard';
import './tools.css';

export function ToolsPage() {
  return (
    <Page title="Ferramentas" description="Contas rápidas para planejar, com os seus números e as taxas reais.">
      <CompoundCard />
      <SplitCard />
    </Page>
  );
}

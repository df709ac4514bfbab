// Loaded on its first visit, as a file of its own. Its content comes with the page's own work.
import { Page } from '../../components/Page';

export function ReportsPage() {
  return <Page title="Relatórios" />;
}

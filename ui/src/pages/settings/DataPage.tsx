// "Importar e exportar": the statement import and the entries export cards.
import { Page } from '../../components/Page';
import { ExportCard } from './data/ExportCard';
import { ImportCard } from './data/ImportCard';
import { BackToSettings, SettingsColumn } from './shared';

export function DataPage() {
  return (
    <>
      <BackToSettings />
      <Page title="Importar e exportar">
        <SettingsColumn wide>
          <ImportCard />
          <ExportCard />
        </SettingsColumn>
      </Page>
    </>
  );
}

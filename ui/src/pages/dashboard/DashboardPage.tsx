// The index page: for now its title and the notices of the background work.
import { Notices } from '../../components/notices/Notices';
import { Page } from '../../components/Page';

export function DashboardPage() {
  return (
    <Page title="Dashboard">
      <Notices />
    </Page>
  );
}

// The routes: every address of the interface, the page it shows and the page's title. A page
// that is not built yet shows its title alone. The reports, the annual table, the year review
// and the tools are loaded from files of their own on their first visit.
import type { ComponentType } from 'preact';
import { Page } from '../components/Page';
import { normalizePath } from '../lib/router';
import { LiabilitiesPage } from '../pages/liabilities/LiabilitiesPage';
import { AccountsPage } from '../pages/accounts/AccountsPage';
import { DashboardPage } from '../pages/dashboard/DashboardPage';
import { BudgetPage } from '../pages/budget/BudgetPage';
import { CalendarPage } from '../pages/calendar/CalendarPage';
import { CardsPage } from '../pages/cards/CardsPage';
import { EntriesPage } from '../pages/entries/EntriesPage';
import { GoalsPage } from '../pages/goals/GoalsPage';
import { InvestmentsPage } from '../pages/investments/InvestmentsPage';
import { NetWorthPage } from '../pages/networth/NetWorthPage';
import { ProjectsPage } from '../pages/projects/ProjectsPage';
import { RecurringPage } from '../pages/recurring/RecurringPage';
import { SubscriptionsPage } from '../pages/recurring/SubscriptionsPage';
import { TaxReportPage } from '../pages/reports/TaxReportPage';
import { BackupPage } from '../pages/settings/BackupPage';
import { CategoriesPage } from '../pages/settings/CategoriesPage';
import { DataPage } from '../pages/settings/DataPage';
import { HistoryPage } from '../pages/settings/HistoryPage';
import { RulesPage } from '../pages/settings/RulesPage';
import { SecurityPage } from '../pages/settings/SecurityPage';
import { SettingsPage } from '../pages/settings/SettingsPage';
import { TagsPage } from '../pages/settings/TagsPage';
import { SharingPage } from '../pages/sharing/SharingPage';

export interface Route {
  path: string;
  title: string;
  /** The page, when it is part of the main module. */
  page?: ComponentType;
  /** Loads the page from a file of its own. */
  load?: () => Promise<ComponentType>;
}

export const ROUTES: readonly Route[] = [
  { path: '/', title: 'Dashboard', page: DashboardPage },
  { path: '/lancamentos', title: 'Lançamentos', page: EntriesPage },
  { path: '/lancamentos/recorrentes', title: 'Lançamentos recorrentes', page: RecurringPage },
  { path: '/lancamentos/assinaturas', title: 'Assinaturas', page: SubscriptionsPage },
  { path: '/lancamentos/divisao', title: 'Divisão na família', page: SharingPage },
  { path: '/calendario', title: 'Calendário', page: CalendarPage },
  { path: '/contas', title: 'Contas', page: AccountsPage },
  { path: '/cartoes', title: 'Cartões', page: CardsPage },
  { path: '/orcamento', title: 'Orçamento', page: BudgetPage },
  { path: '/metas', title: 'Metas', page: GoalsPage },
  { path: '/projetos', title: 'Projetos', page: ProjectsPage },
  { path: '/patrimonio', title: 'Patrimônio', page: NetWorthPage },
  { path: '/investimentos', title: 'Investimentos', page: InvestmentsPage },
  { path: '/dividas', title: 'Dívidas', page: LiabilitiesPage },
  {
    path: '/relatorios',
    title: 'Relatórios',
    load: () => import('../pages/reports/ReportsPage').then((m) => m.ReportsPage),
  },
  { path: '/relatorios/imposto-de-renda', title: 'Imposto de Renda', page: TaxReportPage },
  {
    path: '/relatorios/ano-em-tabela',
    title: 'Ano em tabela',
    load: () => import('../pages/reports/AnnualStatementPage').then((m) => m.AnnualStatementPage),
  },
  {
    path: '/relatorios/retrospectiva',
    title: 'Retrospectiva',
    load: () => import('../pages/reports/YearReviewPage').then((m) => m.YearReviewPage),
  },
  {
    path: '/ferramentas',
    title: 'Ferramentas',
    load: () => import('../pages/tools/ToolsPage').then((m) => m.ToolsPage),
  },
  {
    path: '/configuracoes',
    title: 'Configurações',
    page: SettingsPage,
  },
  { path: '/configuracoes/categorias', title: 'Categorias', page: CategoriesPage },
  {
    path: '/configuracoes/backup',
    title: 'Backup',
    page: BackupPage,
  },
  {
    path: '/configuracoes/dados',
    title: 'Importar e exportar',
    page: DataPage,
  },
  { path: '/configuracoes/regras', title: 'Regras de categorização', page: RulesPage },
  { path: '/configuracoes/tags', title: 'Tags', page: TagsPage },
  {
    path: '/configuracoes/seguranca',
    title: 'Segurança e lembretes',
    page: SecurityPage,
  },
  {
    path: '/configuracoes/historico',
    title: 'Histórico de alterações',
    page: HistoryPage,
  },
];

const BY_PATH = new Map(ROUTES.map((route) => [route.path, route]));

/** The route of a path, or undefined for an address that names no page. */
export function matchRoute(path: string): Route | undefined {
  return BY_PATH.get(normalizePath(path));
}

/** What a route shows while its page is not built yet: the frame and the page's title. */
export function PendingPage({ title }: { title: string }) {
  return <Page title={title} />;
}

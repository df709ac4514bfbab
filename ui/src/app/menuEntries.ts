// The menu: five groups of entries, in this order.
import {
  type LucideIcon,
  ArrowLeftRight,
  Calculator,
  CalendarDays,
  ChartColumn,
  ChartLine,
  CreditCard,
  FolderKanban,
  Gauge,
  Landmark,
  PiggyBank,
  Receipt,
  Settings,
  Target,
  Wallet,
} from 'lucide-preact';

export interface MenuEntry {
  path: string;
  label: string;
  icon: LucideIcon;
}

export const MENU_GROUPS: readonly (readonly MenuEntry[])[] = [
  [
    { path: '/', label: 'Dashboard', icon: Gauge },
    { path: '/lancamentos', label: 'Lançamentos', icon: ArrowLeftRight },
    { path: '/calendario', label: 'Calendário', icon: CalendarDays },
  ],
  [
    { path: '/contas', label: 'Contas', icon: Wallet },
    { path: '/cartoes', label: 'Cartões', icon: CreditCard },
  ],
  [
    { path: '/orcamento', label: 'Orçamento', icon: PiggyBank },
    { path: '/metas', label: 'Metas', icon: Target },
    { path: '/projetos', label: 'Projetos', icon: FolderKanban },
  ],
  [
    { path: '/patrimonio', label: 'Patrimônio', icon: Landmark },
    { path: '/investimentos', label: 'Investimentos', icon: ChartLine },
    { path: '/dividas', label: 'Dívidas', icon: Receipt },
  ],
  [
    { path: '/relatorios', label: 'Relatórios', icon: ChartColumn },
    { path: '/ferramentas', label: 'Ferramentas', icon: Calculator },
    { path: '/configuracoes', label: 'Configurações', icon: Settings },
  ],
];

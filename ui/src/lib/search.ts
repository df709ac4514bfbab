// The global search's matching: the screens it knows, and the entries asked of the ledger.
import type { TransactionFilter, TransactionView } from '../api/transactions';
import { addDays } from './dates';

export interface SearchScreen {
  path: string;
  label: string;
  /** Stored without accents. */
  keywords: string[];
}

export const SEARCH_SCREENS: readonly SearchScreen[] = [
  { path: '/', label: 'Dashboard', keywords: ['inicio', 'painel', 'resumo'] },
  { path: '/lancamentos', label: 'Lançamentos', keywords: ['receitas', 'despesas', 'gastos', 'transferencias'] },
  {
    path: '/lancamentos/recorrentes',
    label: 'Lançamentos recorrentes',
    keywords: ['recorrencias', 'assinaturas', 'fixos', 'previsao'],
  },
  { path: '/contas', label: 'Contas', keywords: ['bancos', 'saldo', 'poupanca', 'carteira'] },
  { path: '/cartoes', label: 'Cartões', keywords: ['cartao', 'faturas', 'parcelas', 'credito', 'limite'] },
  { path: '/orcamento', label: 'Orçamento', keywords: ['limites', 'planejamento'] },
  { path: '/metas', label: 'Metas', keywords: ['objetivos', 'reserva', 'sonhos'] },
  { path: '/patrimonio', label: 'Patrimônio', keywords: ['bens', 'veiculos', 'imoveis', 'liquido'] },
  { path: '/investimentos', label: 'Investimentos', keywords: ['tesouro', 'cdb', 'acoes', 'rendimentos'] },
  { path: '/dividas', label: 'Dívidas', keywords: ['financiamentos', 'emprestimos'] },
  { path: '/relatorios', label: 'Relatórios', keywords: ['graficos', 'analise', 'categorias'] },
  { path: '/configuracoes', label: 'Configurações', keywords: ['familia', 'membros', 'tema', 'aparencia'] },
  { path: '/configuracoes/categorias', label: 'Categorias', keywords: ['subcategorias'] },
  { path: '/configuracoes/backup', label: 'Backup e restauração', keywords: ['copia', 'restaurar', 'seguranca'] },
  {
    path: '/configuracoes/dados',
    label: 'Importar e exportar',
    keywords: ['extrato', 'csv', 'ofx', 'excel', 'planilha', 'conciliacao'],
  },
  { path: '/calendario', label: 'Calendário', keywords: ['vencimentos', 'agenda', 'dias'] },
  { path: '/configuracoes/regras', label: 'Regras de categorização', keywords: ['automatico', 'importacao'] },
  { path: '/configuracoes/tags', label: 'Tags', keywords: ['marcadores', 'etiquetas', 'viagem'] },
  {
    path: '/configuracoes/seguranca',
    label: 'Segurança e lembretes',
    keywords: ['pin', 'senha', 'bloqueio', 'privacidade', 'notificacoes'],
  },
  {
    path: '/relatorios/imposto-de-renda',
    label: 'Imposto de Renda',
    keywords: ['ir', 'irpf', 'declaracao', 'dedutiveis'],
  },
  {
    path: '/relatorios/ano-em-tabela',
    label: 'Ano em tabela (DRE)',
    keywords: ['dre', 'demonstrativo', 'anual', 'excel', 'media'],
  },
  {
    path: '/relatorios/retrospectiva',
    label: 'Retrospectiva do ano',
    keywords: ['resumo anual', 'mes a mes', 'melhor mes'],
  },
  {
    path: '/lancamentos/assinaturas',
    label: 'Assinaturas',
    keywords: ['streaming', 'netflix', 'spotify', 'mensalidades'],
  },
  { path: '/lancamentos/divisao', label: 'Divisão de despesas', keywords: ['rateio', 'dividir', 'acerto', 'quem deve'] },
  { path: '/projetos', label: 'Projetos', keywords: ['viagem', 'reforma', 'evento'] },
  {
    path: '/configuracoes/historico',
    label: 'Histórico de alterações',
    keywords: ['auditoria', 'quem mudou', 'edicoes'],
  },
  {
    path: '/ferramentas',
    label: 'Ferramentas',
    keywords: ['juros compostos', 'simulador', '50 30 20', 'calculadora', 'pra onde vai'],
  },
];

/** Results shown at most: screens, then entries. */
export const MAX_SCREENS = 4;
export const MAX_ENTRIES = 8;
/** The trimmed text needs this many characters before anything is shown or asked. */
export const MIN_SEARCH_LENGTH = 2;
/** The entries are asked this long after the last keystroke. */
export const ENTRY_SEARCH_DELAY_MS = 250;

/** Decomposed, combining accents removed, lower-cased by Brazilian rules, trimmed. */
export function normalizeSearch(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase('pt-BR').trim();
}

function startsWithOrWord(candidate: string, needle: string): boolean {
  const normal = normalizeSearch(candidate);
  if (normal.startsWith(needle)) return true;
  return normal.split(/[^\p{L}\p{N}]+/u).some((word) => word.startsWith(needle));
}

/**
 * The screens whose label or one of whose keywords starts with the text, or has a word that
 * does; the first `limit`, in table order. A text shorter than two characters matches nothing.
 */
export function matchScreens(text: string, limit = MAX_SCREENS): SearchScreen[] {
  const needle = normalizeSearch(text);
  if (needle.length < MIN_SEARCH_LENGTH) return [];
  const found: SearchScreen[] = [];
  for (const screen of SEARCH_SCREENS) {
    if (found.length >= limit) break;
    if ([screen.label, ...screen.keywords].some((candidate) => startsWithOrWord(candidate, needle))) found.push(screen);
  }
  return found;
}

/** The ledger's search for the typed text: five years back, one year ahead. */
export function entrySearchFilter(text: string, todayDate: string): TransactionFilter {
  return { from: addDays(todayDate, -1825), to: addDays(todayDate, 365), search: text.trim() };
}

/** An entry's amount as the search shows it: negative unless it brings money in. */
export function entryDisplayAmount(entry: Pick<TransactionView, 'type' | 'amount'>): number {
  return entry.type === 'income' || entry.type === 'redemption' ? entry.amount : -entry.amount;
}

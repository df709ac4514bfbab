import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SpendingAlert } from '../api/alerts';

const api = vi.hoisted(() => ({
  spending: vi.fn(),
  transactions: vi.fn(),
  cards: vi.fn(),
  liabilities: vi.fn(),
  recurringSync: vi.fn(),
  syncCards: vi.fn(),
  refreshOnline: vi.fn(),
}));
const settled = vi.hoisted(() => ({ value: true }));
vi.mock('../api/alerts', () => ({ alertCommands: { spending: api.spending } }));
vi.mock('../api/transactions', () => ({ transactionCommands: { list: api.transactions } }));
vi.mock('../api/cards', () => ({ cardCommands: { list: api.cards } }));
vi.mock('../api/liabilities', () => ({ liabilityCommands: { list: api.liabilities } }));
vi.mock('../stores/recurring', () => ({ sync: api.recurringSync }));
vi.mock('../stores/online', () => ({
  syncCards: api.syncCards,
  refreshOnline: api.refreshOnline,
  cardsSettled: settled,
}));

import { afterUnlock, notifyCards, queueReminder, runReminder, runSpendingAlerts } from './background';
import { notify } from '../lib/notify';

const DAY = '2025-03-11';
let store: Map<string, string>;
let shown: { title: string; body: string }[];
let permission: NotificationPermission;
let answer: NotificationPermission;

class Recorder {
  static get permission() {
    return permission;
  }
  static requestPermission = vi.fn(async () => {
    permission = answer;
    return answer;
  });
  constructor(title: string, options: { body: string }) {
    shown.push({ title, body: options.body });
  }
}

beforeEach(() => {
  store = new Map();
  shown = [];
  permission = 'granted';
  answer = 'granted';
  Recorder.requestPermission.mockClear();
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => store.get(k) ?? null,
    setItem: (k: string, v: string) => void store.set(k, v),
  });
  vi.stubGlobal('Notification', Recorder);
  Object.values(api).forEach((f) => f.mockReset());
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('notify', () => {
  it.each([
    ['granted', 'denied', true, 0],
    ['default', 'granted', true, 1],
    ['default', 'denied', false, 1],
    ['denied', 'denied', false, 1],
  ] as const)('permission %s, answer %s: shown %s', async (state, reply, expected, asked) => {
    permission = state;
    answer = reply;
    expect(await notify('Título', ['um', 'dois'])).toBe(expected);
    expect(Recorder.requestPermission).toHaveBeenCalledTimes(asked);
    expect(shown).toEqual(expected ? [{ title: 'Título', body: 'um\ndois' }] : []);
  });

  it('answers false without a notification object', async () => {
    vi.stubGlobal('Notification', undefined);
    expect(await notify('Título', 'corpo')).toBe(false);
  });
});

describe('card notifications', () => {
  const late = {
    cardId: 'v', cardName: 'Visa', invoiceId: 'i', referenceMonth: '2025-02', dueDate: '2025-03-05', total: 5000,
  };

  it('notifies overdue invoices once a day, and only once shown', async () => {
    permission = 'denied';
    answer = 'denied';
    await notifyCards({ autoPaid: [], overdue: [late] }, DAY);
    expect(store.has('valmora:atraso-dia')).toBe(false);
    answer = 'granted';
    await notifyCards({ autoPaid: [], overdue: [late] }, DAY);
    await notifyCards({ autoPaid: [], overdue: [late] }, DAY);
    expect(shown.map((s) => s.title)).toEqual(['Fatura atrasada']);
    expect(store.get('valmora:atraso-dia')).toBe(DAY);
    await notifyCards({ autoPaid: [], overdue: [late] }, '2025-03-12');
    expect(shown).toHaveLength(2);
  });
});

describe('spending alerts', () => {
  const alert = (categoryId: string | null, name: string): SpendingAlert => ({
    categoryId, name, color: null, spent: 16000, typical: 11000, aboveBp: 4545, months: 3,
  });

  it('notifies each category once a month', async () => {
    api.spending.mockResolvedValue([alert('m', 'Mercado'), alert(null, 'Sem categoria')]);
    store.set('valmora:alerta-gastos-avisados', JSON.stringify({ month: '2025-03', keys: ['m'] }));
    await runSpendingAlerts(DAY);
    expect(api.spending).toHaveBeenCalledWith(DAY);
    expect(shown).toEqual([{ title: 'Gasto acima do normal', body: expect.stringMatching(/^Sem categoria: /) }]);
    expect(JSON.parse(store.get('valmora:alerta-gastos-avisados')!)).toEqual({
      month: '2025-03',
      keys: ['m', '__sem-categoria__'],
    });
    await runSpendingAlerts(DAY);
    expect(shown).toHaveLength(1);
    // A new month starts afresh.
    await runSpendingAlerts('2025-04-01');
    expect(shown[1].title).toBe('2 categorias acima do normal');
    expect(JSON.parse(store.get('valmora:alerta-gastos-avisados')!).month).toBe('2025-04');
  });

  it('reads a stored value that is not its JSON as nothing stored', async () => {
    api.spending.mockResolvedValue([alert('m', 'Mercado')]);
    store.set('valmora:alerta-gastos-avisados', '{quebrado');
    await runSpendingAlerts(DAY);
    expect(shown).toHaveLength(1);
  });

  it('keeps the keys when the notification was not shown, and asks nothing when switched off', async () => {
    api.spending.mockResolvedValue([alert('m', 'Mercado')]);
    permission = 'denied';
    answer = 'denied';
    await runSpendingAlerts(DAY);
    expect(store.has('valmora:alerta-gastos-avisados')).toBe(false);
    store.set('valmora:alerta-gastos', '0');
    api.spending.mockClear();
    await runSpendingAlerts(DAY);
    expect(api.spending).not.toHaveBeenCalled();
  });
});

describe('due-date reminder', () => {
  function due({ entries = [] as object[], cards = [] as object[], liabilities = [] as object[] } = {}) {
    api.transactions.mockResolvedValue(entries);
    api.cards.mockResolvedValue({ cards, outstandingTotal: 0 });
    api.liabilities.mockResolvedValue({ liabilities, activeTotalBalance: 0 });
  }
  const entry = (description: string, type: string, amount: number, date: string, status = 'pending') => ({
    description, type, amount, date, status,
  });

  it('gathers entries, invoices and installments up to the horizon', async () => {
    due({
      entries: [
        entry('Luz', 'expense', 9000, '2025-03-08'),
        entry('Salário', 'income', 500000, '2025-03-05'),
        entry('Mercado', 'expense', 7000, '2025-03-09', 'confirmed'),
        entry('Transferência', 'transfer', 7000, '2025-03-09'),
        entry('Depois', 'expense', 7000, '2025-03-15'),
      ],
      cards: [
        {
          name: 'Visa',
          invoicesToPay: [
            { referenceMonth: '2025-02', total: 5000, dueDate: '2025-03-05', status: 'overdue' },
            { referenceMonth: '2025-03', total: 4200, dueDate: '2025-03-11', status: 'closed' },
          ],
        },
        { name: 'Zero', invoicesToPay: [{ referenceMonth: '2025-03', total: 0, dueDate: '2025-03-12', status: 'closed' }] },
        { name: 'Longe', invoicesToPay: [{ referenceMonth: '2025-03', total: 100, dueDate: '2025-03-20', status: 'closed' }] },
        { name: 'Nada', invoicesToPay: [] },
      ],
      liabilities: [
        { name: 'Financiamento', active: true, nextDueDate: '2025-03-12' },
        { name: 'Carro', active: true, nextDueDate: '2025-03-01' },
        { name: 'Quitada', active: false, nextDueDate: '2025-03-12' },
        { name: 'Sem data', active: true, nextDueDate: null },
      ],
    });
    await runReminder(3, DAY);
    expect(api.transactions).toHaveBeenCalledWith({ from: '2025-02-01', to: '2025-03-14' }, 'pending');
    expect(shown).toEqual([
      {
        title: '2 contas atrasadas e vencimentos próximos',
        body: [
          'Fatura Visa: R$ 50,00 (atrasado)',
          'Luz: R$ 90,00 (atrasado)',
          'Parcela Carro (01/03/2025)',
          'Fatura Visa: R$ 42,00 (hoje)',
          'e mais 1',
        ].join('\n'),
      },
    ]);
    expect(store.get('valmora:lembrete-dia')).toBe(DAY);
    await runReminder(3, DAY);
    expect(shown).toHaveLength(1);
  });

  it('stores today silently when nothing is due, and tries again when not shown', async () => {
    due();
    await runReminder(3, DAY);
    expect(shown).toEqual([]);
    expect(store.get('valmora:lembrete-dia')).toBe(DAY);

    due({ entries: [entry('Luz', 'expense', 9000, '2025-03-12')] });
    permission = 'denied';
    answer = 'denied';
    await runReminder(3, '2025-03-12');
    expect(store.get('valmora:lembrete-dia')).toBe(DAY);
    answer = 'granted';
    await runReminder(3, '2025-03-12');
    expect(shown.map((s) => s.body)).toEqual(['Luz: R$ 90,00 (hoje)']);
  });

  it('runs one reminder at a time', async () => {
    due({ entries: [entry('Luz', 'expense', 9000, '2099-01-01')] });
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2098-12-31T12:00:00-03:00'));
    try {
      await Promise.all([queueReminder(3), queueReminder(5)]);
    } finally {
      vi.useRealTimers();
    }
    expect(shown).toHaveLength(1);
    expect(api.transactions).toHaveBeenCalledTimes(1);
  });
});

describe('after unlocking', () => {
  it('lets the reminder and the dashboard wait for the card synchronisation', async () => {
    const order: string[] = [];
    let finishCards: (v: unknown) => void = () => {};
    api.recurringSync.mockResolvedValue(undefined);
    api.syncCards.mockImplementation(() => new Promise((resolve) => (finishCards = resolve)));
    api.refreshOnline.mockResolvedValue(undefined);
    api.spending.mockResolvedValue([]);
    api.transactions.mockImplementation(async () => {
      order.push('reminder');
      return [];
    });
    api.cards.mockResolvedValue({ cards: [], outstandingTotal: 0 });
    api.liabilities.mockResolvedValue({ liabilities: [], activeTotalBalance: 0 });
    const unlocking = afterUnlock();
    const reminder = queueReminder(3);
    await vi.waitFor(() => expect(api.syncCards).toHaveBeenCalled());
    expect(order).toEqual([]);
    expect(settled.value).toBe(false);
    order.push('cards');
    finishCards({ autoPaid: [], overdue: [] });
    await Promise.all([unlocking, reminder]);
    expect(order).toEqual(['cards', 'reminder']);
    expect(settled.value).toBe(true);
  });

  it('lets the dashboard read once the cards answered, while a notification waits for permission', async () => {
    permission = 'default';
    Recorder.requestPermission.mockImplementationOnce(() => new Promise<NotificationPermission>(() => {}));
    api.recurringSync.mockResolvedValue(undefined);
    const late = { cardId: 'v', cardName: 'Visa', invoiceId: 'i', referenceMonth: '2025-02', dueDate: '2025-03-05', total: 5000 };
    api.syncCards.mockResolvedValue({ autoPaid: [], overdue: [late] });
    settled.value = false;
    void afterUnlock();
    await vi.waitFor(() => expect(Recorder.requestPermission).toHaveBeenCalled());
    expect(settled.value).toBe(true);
    expect(api.refreshOnline).not.toHaveBeenCalled();
  });

  it('goes on after each failure, writing it to the console with its prefix', async () => {
    const order: string[] = [];
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    api.recurringSync.mockImplementation(async () => {
      order.push('recurring');
      throw new Error('sem regras');
    });
    api.syncCards.mockImplementation(async () => {
      order.push('cards');
      throw new Error('sem cartões');
    });
    api.refreshOnline.mockImplementation(async () => {
      order.push('online');
      throw new Error('sem rede');
    });
    api.spending.mockImplementation(async () => {
      order.push('alerts');
      throw new Error('sem alertas');
    });
    settled.value = false;
    await afterUnlock();
    expect(order).toEqual(['recurring', 'cards', 'online', 'alerts']);
    expect(settled.value).toBe(true);
    expect(api.refreshOnline).toHaveBeenCalledWith(false);
    expect(errors.mock.calls).toEqual([
      ['[recorrências] falha ao gerar:', 'Sem regras'],
      ['[cartões] falha na sincronização:', 'Sem cartões'],
      ['[online] falha:', 'Sem rede'],
      ['[alertas] falha:', 'Sem alertas'],
    ]);
    errors.mockRestore();
  });
});

// "/": the greeting, the first steps while the family has no account, and the blocks of the month
// and of what is coming, in the arrangement stored with the data. Every read starts when the page
// is shown, each with its own state; the subscriptions and the projects are read only while their
// block is shown. Customising works on a copy that only " Salvar" makes current and stores.
import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { SlidersHorizontal } from 'lucide-preact';
import { accountCommands } from '../../api/accounts';
import { budgetCommands } from '../../api/budgets';
import { cardCommands } from '../../api/cards';
import { goalCommands } from '../../api/goals';
import { planningCommands } from '../../api/planning';
import { patrimonyCommands } from '../../api/patrimony';
import { projectCommands } from '../../api/projects';
import { reportCommands } from '../../api/reports';
import { transactionCommands } from '../../api/transactions';
import { Button } from '../../components/Button';
import { Page } from '../../components/Page';
import { noPrint } from '../../components/markers';
import {
  type BlockId,
  type LayoutItem,
  addBlock,
  defaultLayout,
  hiddenBlocks,
  moveBlock,
  placeRows,
  readLayout,
  removeBlock,
  resizeBlock,
  storedForm,
} from '../../lib/dashboardLayout';
import { monthRange, today as localToday } from '../../lib/dates';
import { family } from '../../stores/family';
import { cardsSettled } from '../../stores/online';
import { familyUse } from '../../stores/preferences';
import { BudgetBlock, CategoriesBlock, GoalsBlock, NetWorthBlock, SummaryBlock, UpcomingBlock } from './Blocks';
import { BlockToolbar, EditPanel } from './Customize';
import { AlertsBlock, ForecastBlock, ProjectsBlock, SubscriptionsBlock } from './MoreBlocks';
import { StartCard } from './StartCard';
import { dateLine, greetingLine, monthName, upcomingItems, upcomingRange } from './dashboardText';
import { dashboardCommands, useRead } from './reads';
import './dashboard.css';

const DRAG_THRESHOLD = 6;

interface Drag {
  block: BlockId;
  x: number;
  y: number;
  started: boolean;
  // The block under the pointer, kept here too: the listeners may still be those of an earlier
  // render, whose state is older than the last move.
  over: BlockId | null;
}

export function DashboardPage() {
  // Today is fixed for as long as the page stays.
  const [now] = useState(() => new Date());
  const day = localToday(now);
  const year = now.getFullYear();
  const month = now.getMonth() + 1;
  const monthText = monthName(month);
  const [version, setVersion] = useState(0);
  // Balances and invoices are read once the card synchronisation of the unlocking has ended.
  const settled = cardsSettled.value;

  const accounts = useRead(() => accountCommands.list(), version, settled);
  const summary = useRead(() => {
    const { from, to } = monthRange(day.slice(0, 7));
    return transactionCommands.summary(from, to);
  }, version, settled);
  const upcoming = useRead(async () => {
    // Only the planned entries count: the period's confirmed ones would only be read to be left out.
    const range = upcomingRange(day);
    const [entries, cards] = await Promise.all([
      transactionCommands.list(range, 'pending'),
      cardCommands.list(),
    ]);
    return upcomingItems(entries, cards.cards, day);
  }, version, settled);
  const budget = useRead(() => budgetCommands.month(year, month), version, settled);
  const categories = useRead(
    () => reportCommands.expensesByCategory({ ...monthRange(day.slice(0, 7)), responsibleUserId: null }),
    version,
    settled,
  );
  const goals = useRead(() => goalCommands.list(), version, settled);
  const patrimony = useRead(() => patrimonyCommands.get(), version, settled);
  const cashFlow = useRead(() => reportCommands.cashFlow(year, month, 6, null), version, settled);
  const balance = useRead(() => reportCommands.balanceEvolution(year, month, 6), version, settled);

  // The layout: the default until the stored one arrives; a failed read keeps the default.
  const [layout, setLayout] = useState<LayoutItem[]>(defaultLayout);
  useEffect(() => {
    let live = true;
    dashboardCommands.layout().then(
      (stored) => {
        if (live) setLayout(readLayout(stored));
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const [draft, setDraft] = useState<LayoutItem[] | null>(null);
  const editing = draft !== null;
  const shownLayout = draft ?? layout;
  const showing = (block: BlockId) => shownLayout.some((i) => i.block === block);
  const subscriptions = useRead(() => planningCommands.subscriptions(day), version, settled && showing('assinaturas'));
  const projects = useRead(() => projectCommands.list(), version, settled && showing('projetos'));

  const [alertsShown, setAlertsShown] = useState(false);

  // Moving blocks: with the pointer after 6 pixels, or from the keyboard.
  const [dragging, setDragging] = useState<BlockId | null>(null);
  const [over, setOver] = useState<BlockId | null>(null);
  const drag = useRef<Drag | null>(null);
  const [picked, setPicked] = useState<BlockId | null>(null);
  const pickedFrom = useRef<LayoutItem[] | null>(null);
  const handles = useRef(new Map<BlockId, HTMLButtonElement>());

  // Moving a block moves its element: the handle used from the keyboard keeps the focus. Given
  // back in a layout effect, before the next key can arrive (after painting it could go nowhere).
  const keyed = useRef<BlockId | null>(null);
  useLayoutEffect(() => {
    const handle = keyed.current && handles.current.get(keyed.current);
    keyed.current = null;
    if (handle && document.activeElement !== handle) handle.focus();
  }, [draft, picked]);

  const startEditing = () => setDraft([...layout]);
  const stopEditing = () => {
    setDraft(null);
    keyed.current = null;
    setPicked(null);
    setDragging(null);
    setOver(null);
    drag.current = null;
  };
  const save = () => {
    if (!draft) return;
    setLayout(draft);
    stopEditing();
    // A refusal leaves the layout for this visit.
    dashboardCommands.saveLayout(storedForm(draft)).catch(() => {});
  };

  const indexOf = (list: LayoutItem[], block: BlockId) => list.findIndex((i) => i.block === block);

  const onHandleKey = (block: BlockId) => (e: JSX.TargetedKeyboardEvent<HTMLButtonElement>) => {
    if (!draft) return;
    if (e.key === ' ' || e.key === 'Spacebar') {
      e.preventDefault();
      if (picked === block) {
        setPicked(null);
        pickedFrom.current = null;
      } else {
        pickedFrom.current = draft;
        setPicked(block);
      }
      return;
    }
    if (picked !== block) return;
    const step = e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : 0;
    if (step !== 0) {
      e.preventDefault();
      keyed.current = block;
      const at = indexOf(draft, block);
      setDraft(moveBlock(draft, at, at + step));
    } else if (e.key === 'Escape') {
      e.preventDefault();
      keyed.current = block;
      if (pickedFrom.current) setDraft(pickedFrom.current);
      pickedFrom.current = null;
      setPicked(null);
    }
  };

  const onHandlePointerDown = (block: BlockId) => (e: JSX.TargetedPointerEvent<HTMLButtonElement>) => {
    if (e.button !== 0) return;
    drag.current = { block, x: e.clientX, y: e.clientY, started: false, over: null };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    if (!d.started) {
      if (Math.hypot(e.clientX - d.x, e.clientY - d.y) < DRAG_THRESHOLD) return;
      d.started = true;
      setDragging(d.block);
    }
    const target = document.elementFromPoint(e.clientX, e.clientY)?.closest<HTMLElement>('[data-block]');
    d.over = (target?.dataset.block as BlockId | undefined) ?? null;
    setOver(d.over);
  };
  const onPointerUp = () => {
    const d = drag.current;
    drag.current = null;
    const target = d?.over;
    if (d?.started && target && target !== d.block) {
      setDraft((current) => current && moveBlock(current, indexOf(current, d.block), indexOf(current, target)));
    }
    setDragging(null);
    setOver(null);
  };
  useEffect(() => {
    if (!editing) return;
    window.addEventListener('pointermove', onPointerMove);
    window.addEventListener('pointerup', onPointerUp);
    window.addEventListener('pointercancel', onPointerUp);
    return () => {
      window.removeEventListener('pointermove', onPointerMove);
      window.removeEventListener('pointerup', onPointerUp);
      window.removeEventListener('pointercancel', onPointerUp);
    };
  });

  // The alerts block stays mounted (its notices read on their own) but takes no place outside
  // editing while it has nothing to show.
  const placed = shownLayout.filter((i) => i.block !== 'alertas' || editing || alertsShown);
  const spans = useMemo(() => placeRows(placed.map((i) => i.size)), [placed.map((i) => i.size).join()]);
  const spanOf = new Map(placed.map((item, i) => [item.block, spans[i]]));

  const refresh = () => setVersion((v) => v + 1);
  const content = (block: BlockId): ComponentChildren => {
    switch (block) {
      case 'alertas':
        return <AlertsBlock onContent={setAlertsShown} onSettled={refresh} />;
      case 'resumo':
        return <SummaryBlock monthName={monthText} accounts={accounts} summary={summary} cashFlow={cashFlow} balance={balance} />;
      case 'vencimentos':
        return <UpcomingBlock items={upcoming} />;
      case 'orcamento':
        return <BudgetBlock monthName={monthText} budget={budget} />;
      case 'categorias':
        return <CategoriesBlock report={categories} />;
      case 'metas':
        return <GoalsBlock goals={goals} />;
      case 'patrimonio':
        return <NetWorthBlock patrimony={patrimony} />;
      case 'assinaturas':
        return <SubscriptionsBlock read={subscriptions} />;
      case 'projetos':
        return <ProjectsBlock read={projects} />;
      case 'previsao':
        return <ForecastBlock version={version} />;
    }
  };

  const f = family.value;
  const name = familyUse.value ? f?.name : f?.members.find((m) => m.role === 'owner')?.name;
  const noAccounts = accounts.state === 'value' && accounts.value.accounts.length === 0;

  return (
    <Page title={greetingLine(now.getHours(), name)} description={dateLine(day)}>
      {noAccounts && <StartCard familyUse={familyUse.value} />}
      {editing ? (
        <div class="vm-dash-sticky">
          <EditPanel
            hidden={hiddenBlocks(draft)}
            onSave={save}
            onCancel={stopEditing}
            onRestore={() => {
              setPicked(null);
              setDraft(defaultLayout());
            }}
            onAdd={(id) => setDraft(addBlock(draft, id))}
          />
        </div>
      ) : (
        <div class="vm-dash-customize" {...noPrint}>
          <Button size="sm" variant="ghost" onClick={startEditing}>
            <SlidersHorizontal size={16} aria-hidden="true" /> Personalizar painel
          </Button>
        </div>
      )}
      <div class={`vm-dash-grid${editing ? ' vm-dash-editing' : ''}${dragging ? ' vm-dash-dragging' : ''}`}>
        {shownLayout.map((item) => {
          const span = spanOf.get(item.block);
          const classes = [
            'vm-dash-block',
            `vm-dash-block-${item.block}`,
            dragging === item.block && 'vm-dash-block-dragged',
            over === item.block && dragging !== item.block && 'vm-dash-block-over',
            picked === item.block && 'vm-dash-block-picked',
          ];
          return (
            <div
              key={item.block}
              class={classes.filter(Boolean).join(' ')}
              data-block={item.block}
              hidden={span === undefined}
              style={span === undefined ? undefined : { '--vm-dash-span': String(span) }}
            >
              {editing && (
                <BlockToolbar
                  block={item.block}
                  size={item.size}
                  picked={picked === item.block}
                  onResize={(size) => setDraft(resizeBlock(draft, item.block, size))}
                  onHide={() => {
                    if (picked === item.block) setPicked(null);
                    setDraft(removeBlock(draft, item.block));
                  }}
                  handleRef={(el) => {
                    if (el) handles.current.set(item.block, el);
                    else handles.current.delete(item.block);
                  }}
                  onHandleKey={onHandleKey(item.block)}
                  onHandlePointerDown={onHandlePointerDown(item.block)}
                />
              )}
              <div class="vm-dash-block-content" inert={editing}>
                {content(item.block)}
              </div>
            </div>
          );
        })}
      </div>
    </Page>
  );
}

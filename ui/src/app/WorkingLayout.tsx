// The signed-in frame: the sidebar (sliding on wide windows, a drawer on narrow ones), and the
// main column with its banners, the current view and the detail pane beside it.
import { AnimatePresence, m } from 'motion/react';
import { ConflictBanner } from '@/conflicts/ConflictBanner';
import { uiStore, useUi } from '@/store/ui-store';
import { TaskDetail } from '@/task-detail/TaskDetail';
import { TaskListView } from '@/task-list/TaskListView';
import { OverviewScreen } from '@/overview/OverviewScreen';
import { PlanView } from '@/plan/PlanView';
import { Sidebar } from '@/sidebar/Sidebar';
import { useDrawerSwipe } from '@/sidebar/use-drawer-swipe';
import { BannerStack } from './BannerStack';
import { SignInBanner } from './SignInBanner';
import { useFirstDrawnMark } from './use-first-drawn-mark';
import { useNarrowWindow } from './use-narrow-window';

const SLIDE = { duration: 0.2, ease: [0.22, 1, 0.36, 1] } as const;

function viewPlace(view: string): string {
  if (view === 'plan') return 'plan-view';
  if (view === 'overview') return 'overview';
  return 'task-list';
}

export function WorkingLayout() {
  const narrow = useNarrowWindow();
  const sidebarOpen = useUi((s) => s.sidebarOpen);
  const drawerOpen = useUi((s) => s.drawerOpen);
  const authRequired = useUi((s) => s.status.state === 'auth-required');
  const view = useUi((s) => s.view);
  // Only the first screen's part of the data is in: nothing is offered until the whole is.
  const firstPart = useUi((s) => s.firstPart);
  const swipe = useDrawerSwipe(() => uiStore.getState().setDrawerOpen(false));
  useFirstDrawnMark();

  return (
    <div data-frame="layout" inert={firstPart} aria-busy={firstPart || undefined} className="flex h-full overflow-hidden bg-background text-foreground">
      <AnimatePresence initial={false}>
        {!narrow && sidebarOpen && (
          <m.aside
            key="sidebar"
            data-frame="sidebar"
            className="h-full shrink-0 overflow-hidden border-r bg-sidebar text-sidebar-foreground"
            initial={{ width: 0 }}
            animate={{ width: '16rem' }}
            exit={{ width: 0 }}
            transition={SLIDE}
          >
            <div className="h-full w-64">
              <Sidebar drawer={false} />
            </div>
          </m.aside>
        )}
      </AnimatePresence>
      <AnimatePresence>
        {narrow && drawerOpen && (
          <m.div key="drawer" data-frame="drawer" className="fixed inset-0 z-40" initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} transition={SLIDE}>
            <div data-frame="drawer-backdrop" className="absolute inset-0 bg-black/40" onClick={() => uiStore.getState().setDrawerOpen(false)} />
            <m.aside
              className="absolute inset-y-0 left-0 w-72 max-w-[85vw] bg-sidebar text-sidebar-foreground shadow-xl"
              initial={{ x: '-100%' }}
              animate={{ x: 0 }}
              exit={{ x: '-100%' }}
              transition={SLIDE}
              {...swipe}
            >
              <Sidebar drawer />
            </m.aside>
          </m.div>
        )}
      </AnimatePresence>
      <main data-frame="main" className="relative flex min-w-0 flex-1 flex-col">
        <BannerStack>
          {authRequired && <SignInBanner />}
          <ConflictBanner />
        </BannerStack>
        <div className="flex min-h-0 flex-1">
          <div data-place={viewPlace(view)} className="min-w-0 flex-1">
            {viewPlace(view) === 'task-list' && <TaskListView />}
            {viewPlace(view) === 'overview' && <OverviewScreen />}
            {viewPlace(view) === 'plan-view' && <PlanView />}
          </div>
          <div data-place="detail" className="contents">
            <TaskDetail />
          </div>
        </div>
      </main>
    </div>
  );
}

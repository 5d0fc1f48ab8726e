// The overview: today's progress, overdue, this week, fourteen days of completions, open tasks,
// and open tasks by list; recomputed on every change and when the date changes.
import { useMemo } from 'react';
import { SidebarToggle } from '@/app/SidebarToggle';
import { useNow } from '@/lib/use-now';
import { useUi } from '@/store/ui-store';
import { useDayTick } from '@/task-list/use-day-tick';
import { ByListCard } from './ByListCard';
import { CompletedCard } from './CompletedCard';
import { overviewStats } from './overview-stats';
import { BigNumber, OverviewCard } from './OverviewCard';
import { TodayCard } from './TodayCard';
import { taskValues } from '@/store/task-values';

export function OverviewScreen() {
  const tasks = useUi((s) => s.tasks);
  const lists = useUi((s) => s.lists);
  const today = useDayTick();
  const now = useNow();
  const stats = useMemo(() => {
    void today;
    return overviewStats(taskValues(tasks), lists, new Date());
  }, [tasks, lists, today]);

  return (
    <section data-slot="overview" aria-label="Overview" className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-2 border-b px-4 py-3">
        <SidebarToggle />
        <h1 className="text-lg font-semibold">Overview</h1>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto p-4 pb-[calc(1rem+var(--banner-room,0px))]">
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4">
          <TodayCard stats={stats} now={now} />
          <OverviewCard title="Overdue" description="Due before today" target="today">
            <BigNumber value={stats.overdue} danger />
          </OverviewCard>
          <OverviewCard title="This week" description={`${stats.dueToday} today, the rest over the next six days`} target="upcoming">
            <BigNumber value={stats.dueThisWeek} />
          </OverviewCard>
          <CompletedCard days={stats.perDay} />
          <OverviewCard title="Open" description={`${stats.snoozed} snoozed · ${stats.unplanned} of today's not planned`} target="all" className="sm:col-span-2">
            <BigNumber value={stats.open} />
          </OverviewCard>
          {stats.byList.length > 0 && <ByListCard byList={stats.byList} />}
        </div>
      </div>
    </section>
  );
}

// "Open tasks by list": one line per list with its number and a bar in its colour.
import type { TaskList } from '@/bridge/records';
import { uiStore } from '@/store/ui-store';
import { OverviewCard } from './OverviewCard';

export function ByListCard({ byList }: { byList: readonly { list: TaskList; count: number }[] }) {
  const most = Math.max(1, ...byList.map((e) => e.count));
  return (
    <OverviewCard title="Open tasks by list" className="sm:col-span-full">
      <div className="flex flex-col gap-1">
        {byList.map(({ list, count }) => (
          <button
            key={list.id}
            type="button"
            data-slot="list-line"
            className="flex items-center gap-3 rounded-md px-1 py-1 text-left text-sm hover:bg-accent/50"
            onClick={() => uiStore.getState().setView(`list:${list.id}`)}
          >
            <span className="w-32 truncate">{list.name}</span>
            <span className="w-8 text-right tabular-nums">{count}</span>
            <span className="h-2 flex-1 rounded-full bg-muted">
              <span className="block h-2 rounded-full" style={{ width: `${(count / most) * 100}%`, backgroundColor: list.color ?? 'var(--muted-foreground)' }} />
            </span>
          </button>
        ))}
      </div>
    </OverviewCard>
  );
}

// The tasks to plan: a column under the add bar on wide windows, a strip on narrow ones. While a
// timeline block is dragged outside the timeline, the tray lights up as the place to unplan it.
import type { PointerEvent } from 'react';
import type { Task, TaskList } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { useUi } from '@/store/ui-store';
import type { PlanDrag } from './plan-drag';
import { TrayCard } from './TrayCard';

export interface PlanTrayProps {
  tasks: readonly Task[];
  lists: ReadonlyMap<string, TaskList>;
  now: Date;
  narrow: boolean;
  drag: PlanDrag | null;
  onPress(event: PointerEvent, task: Task): void;
}

export function PlanTray({ tasks, lists, now, narrow, drag, onPress }: PlanTrayProps) {
  const selectedId = useUi((s) => s.selectedId);
  const unplanning = drag?.active === true && drag.from === 'timeline' && drag.mode === 'move' && !drag.over;
  const cards = tasks.map((t) => (
    <TrayCard
      key={t.id}
      task={t}
      list={lists.get(t.listId)}
      now={now}
      selected={t.id === selectedId}
      dragged={drag?.active === true && drag.taskId === t.id}
      onPress={(e) => onPress(e, t)}
    />
  ));
  if (narrow) {
    return (
      <div data-slot="plan-tray" data-unplan={unplanning || undefined} className={cn('flex gap-2 overflow-x-auto border-b p-2', unplanning && 'bg-primary/10')}>
        {cards}
        {tasks.length === 0 && <p className="text-sm text-muted-foreground">Nothing left to plan.</p>}
      </div>
    );
  }
  return (
    <section data-slot="plan-tray" aria-label="To plan" data-unplan={unplanning || undefined} className={cn('flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto rounded-md p-2', unplanning && 'bg-primary/10 ring-2 ring-primary ring-inset')}>
      <h2 className="flex items-center gap-2 text-xs font-semibold text-muted-foreground">
        To plan <span className="tabular-nums">{tasks.length}</span>
      </h2>
      {cards}
      <p className="text-xs text-muted-foreground">
        {tasks.length > 0 ? 'Drag a task onto the timeline to plan it.' : 'Nothing left to plan. Drag a block here to unplan it.'}
      </p>
    </section>
  );
}

// A task of the "To plan" tray: check box, title, list, due label and planned duration.
import type { PointerEvent } from 'react';
import type { Task, TaskList } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { durationText } from '@/logic/duration';
import { ListDot } from '@/sidebar/ListDot';
import { uiStore } from '@/store/ui-store';
import { PlanCheck } from './PlanCheck';
import { titleOf } from '@/logic/task-title';

export interface TrayCardProps {
  task: Task;
  list: TaskList | undefined;
  now: Date;
  selected: boolean;
  dragged: boolean;
  onPress(event: PointerEvent): void;
}

export function TrayCard({ task, list, now, selected, dragged, onPress }: TrayCardProps) {
  const due = parseDue(task.due);
  return (
    <div
      role="button"
      tabIndex={0}
      data-slot="tray-card"
      data-task-id={task.id}
      className={cn(
        'flex min-w-48 cursor-grab touch-none items-start gap-2 rounded-md border bg-card p-2 text-sm select-none',
        selected && 'ring-2 ring-primary',
        dragged && 'opacity-40',
      )}
      onPointerDown={onPress}
      onKeyDown={(e) => {
        if (e.key === 'Enter') uiStore.getState().openDetail(task.id);
      }}
    >
      <PlanCheck task={task} />
      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
        <span data-slot="card-title" className={cn('truncate', task.summary === '' && 'text-muted-foreground italic')}>
          {titleOf(task)}
        </span>
        <span className="flex flex-wrap items-center gap-x-2 text-xs text-muted-foreground">
          {list && (
            <span className="flex items-center gap-1">
              <ListDot color={list.color} />
              {list.name}
            </span>
          )}
          {due && <span>{dueLabel(due, now)}</span>}
          {task.plannedMinutes !== null && <span>{durationText(task.plannedMinutes)}</span>}
        </span>
      </span>
    </div>
  );
}

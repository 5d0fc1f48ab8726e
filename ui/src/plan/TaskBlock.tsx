// A planned task on the timeline: check box, title, time range, its list's colour at the left,
// and a handle along the bottom edge that changes its length.
import type { PointerEvent } from 'react';
import type { Task } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { uiStore } from '@/store/ui-store';
import { PlanCheck } from './PlanCheck';
import { minuteRange } from './plan-text';
import { titleOf } from '@/logic/task-title';

/** The heights (px) one and two lines of text need in a block, its padding included. */
const ONE_LINE = 20;
const TWO_LINES = 36;

export interface TaskBlockProps {
  task: Task;
  start: number;
  duration: number;
  left: number;
  width: number;
  color: string | null;
  selected: boolean;
  /** Drawn over the others while dragged; dashed for a task coming from the tray. */
  ghost?: 'solid' | 'dashed';
  onPress?(event: PointerEvent): void;
  onResize?(event: PointerEvent): void;
}

export function TaskBlock({ task, start, duration, left, width, color, selected, ghost, onPress, onResize }: TaskBlockProps) {
  const height = Math.max(duration, 15);
  return (
    <div
      role={ghost ? undefined : 'button'}
      tabIndex={ghost ? undefined : 0}
      data-slot={ghost ? 'ghost-block' : 'task-block'}
      data-task-id={ghost ? undefined : task.id}
      className={cn(
        'absolute flex touch-none items-start gap-1.5 overflow-hidden rounded-md border border-l-4 bg-card px-1.5 py-0.5 text-xs shadow-sm select-none',
        selected && 'ring-2 ring-primary',
        task.completed && 'opacity-50',
        ghost && 'pointer-events-none z-20',
        ghost === 'dashed' && 'border-dashed border-primary',
        !ghost && 'cursor-grab',
      )}
      style={{
        top: start,
        height,
        left: `calc(3.5rem + (100% - 3.5rem) * ${left})`,
        width: `calc((100% - 3.5rem) * ${width} - 2px)`,
        borderLeftColor: color ?? 'var(--muted-foreground)',
      }}
      onPointerDown={onPress}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !ghost) uiStore.getState().openDetail(task.id);
      }}
    >
      {!ghost && <PlanCheck task={task} />}
      {/* A block too low for two lines puts its time beside the title: the title is cut, never the time. */}
      <span className={cn('flex min-w-0', height < TWO_LINES ? 'items-baseline gap-1.5' : 'flex-col', height < ONE_LINE && 'leading-none')}>
        <span data-slot="block-title" className={cn('min-w-0 truncate font-medium', task.completed && 'line-through')}>
          {titleOf(task)}
        </span>
        <span data-slot="block-range" className="shrink-0 whitespace-nowrap text-muted-foreground">
          {minuteRange(start, start + duration)}
        </span>
      </span>
      {onResize && (
        <span data-slot="resize-handle" aria-hidden className="absolute inset-x-0 bottom-0 h-1.5 cursor-ns-resize" onPointerDown={onResize} />
      )}
    </div>
  );
}

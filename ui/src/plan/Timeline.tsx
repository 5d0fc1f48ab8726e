// The day's timeline: one pixel per minute, hour lines, the current minute on today, events and
// planned tasks side by side where they overlap, and the block being dragged over the others.
import { useMemo } from 'react';
import type { RefObject, PointerEvent } from 'react';
import type { CalEvent, Task, TaskList } from '@/bridge/records';
import { parseDue } from '@/lib/due-dates';
import { useUi } from '@/store/ui-store';
import { EventBlock } from './EventBlock';
import type { PlanDrag } from './plan-drag';
import { type Block, columnLayout, DAY_MINUTES, durationOf, minutesIntoDay } from './plan-logic';
import { hhmm } from './plan-text';
import { TaskBlock } from './TaskBlock';

export interface TimelineProps {
  day: Date;
  /** The current minute on today; null on another day. */
  nowMinute: number | null;
  events: readonly CalEvent[];
  planned: readonly Task[];
  lists: ReadonlyMap<string, TaskList>;
  drag: PlanDrag | null;
  scroller: RefObject<HTMLDivElement | null>;
  timeline: RefObject<HTMLDivElement | null>;
  onPress(event: PointerEvent, task: Task, mode: 'move' | 'resize'): void;
}

const HOURS = Array.from({ length: 23 }, (_, n) => n + 1);

export function Timeline({ day, nowMinute, events, planned, lists, drag, scroller, timeline, onPress }: TimelineProps) {
  const selectedId = useUi((s) => s.selectedId);
  const tasks = useUi((s) => s.tasks);
  const dragging = drag?.active === true ? drag.taskId : null;

  const timed = useMemo(
    () =>
      events
        .filter((e) => !e.allDay && parseDue(e.start) && parseDue(e.end))
        .map((e) => ({ event: e, start: minutesIntoDay(day, parseDue(e.start)!.date), end: minutesIntoDay(day, parseDue(e.end)!.date) })),
    [events, day],
  );
  const blocks = useMemo(
    () =>
      planned
        .filter((t) => t.id !== dragging)
        .map((t) => {
          const start = minutesIntoDay(day, parseDue(t.planned)!.date);
          return { task: t, start, duration: durationOf(t) };
        }),
    [planned, day, dragging],
  );
  const layout = useMemo(() => {
    const all: Block[] = [
      ...timed.map((e) => ({ id: `e:${e.event.id}`, start: e.start, end: e.end })),
      ...blocks.map((b) => ({ id: `t:${b.task.id}`, start: b.start, end: b.start + b.duration })),
    ];
    return columnLayout(all);
  }, [timed, blocks]);

  const ghostTask = drag?.active && drag.over ? tasks[drag.taskId] : undefined;

  return (
    <div ref={scroller} data-slot="timeline-scroller" className="relative min-h-0 flex-1 overflow-y-auto pb-(--banner-room)">
      <div ref={timeline} data-slot="timeline" className="relative" style={{ height: DAY_MINUTES }}>
        {HOURS.map((h) => (
          <div key={h} data-slot="hour-line" className="absolute inset-x-0 border-t border-border" style={{ top: h * 60 }}>
            <span className="absolute -top-2 left-1 bg-background px-1 text-[10px] text-muted-foreground tabular-nums">{hhmm(h * 60)}</span>
          </div>
        ))}
        {/* Under the blocks drawn after it: the line never runs through a title; its dot in the hour
            column marks the time beside any block. */}
        {nowMinute !== null && (
          <div
            data-slot="now-line"
            className="absolute right-0 left-12 border-t-2 border-destructive before:absolute before:-top-[5px] before:-left-1 before:size-2 before:rounded-full before:bg-destructive"
            style={{ top: nowMinute }}
          />
        )}
        {timed.map(({ event, start, end }) => {
          const p = layout.get(`e:${event.id}`) ?? { column: 0, columns: 1 };
          return <EventBlock key={event.id} event={event} start={start} end={end} left={p.column / p.columns} width={1 / p.columns} />;
        })}
        {blocks.map(({ task, start, duration }) => {
          const p = layout.get(`t:${task.id}`) ?? { column: 0, columns: 1 };
          return (
            <TaskBlock
              key={task.id}
              task={task}
              start={start}
              duration={duration}
              left={p.column / p.columns}
              width={1 / p.columns}
              color={lists.get(task.listId)?.color ?? null}
              selected={task.id === selectedId}
              onPress={(e) => onPress(e, task, 'move')}
              onResize={(e) => onPress(e, task, 'resize')}
            />
          );
        })}
        {ghostTask && drag && (
          <TaskBlock
            task={ghostTask}
            start={drag.start}
            duration={drag.duration}
            left={0}
            width={1}
            color={lists.get(ghostTask.listId)?.color ?? null}
            selected={false}
            ghost={drag.from === 'tray' ? 'dashed' : 'solid'}
          />
        )}
      </div>
    </div>
  );
}

// The pure steps of a plan drag: where it starts, how a pointer minute moves or resizes the
// block, and what its end sends.
import type { Task, TaskPatch } from '@/bridge/records';
import { parseDue } from '@/lib/due-dates';
import { plannedOn } from '@/logic/task-timing';
import { durationOf, instantAt, MIN_BLOCK, minutesIntoDay, snapMinutes } from './plan-logic';

export const NO_PLAN_START = 540;
export const TRAY_GRAB = 15;

export type DragMode = 'move' | 'resize';
export type DragFrom = 'tray' | 'timeline';

export interface PlanDrag {
  taskId: string;
  mode: DragMode;
  from: DragFrom;
  duration: number;
  grab: number;
  start: number;
  x: number;
  y: number;
  over: boolean;
  title: string;
  active: boolean;
}

/** The block's start and duration when a drag begins, and the pointer's grab offset into it. */
export function dragStart(task: Task, day: Date, from: DragFrom, pointerMinute: number): Pick<PlanDrag, 'start' | 'duration' | 'grab'> {
  const planned = parseDue(task.planned);
  const start = planned && plannedOn(task, day) ? minutesIntoDay(day, planned.date) : NO_PLAN_START;
  const duration = durationOf(task);
  const grab = from === 'timeline' ? Math.min(Math.max(pointerMinute - start, 0), duration) : Math.min(TRAY_GRAB, duration);
  return { start, duration, grab };
}

/** The block after the pointer moved to a minute over the timeline. */
export function dragTo(drag: Pick<PlanDrag, 'mode' | 'start' | 'duration' | 'grab'>, pointerMinute: number): { start: number; duration: number } {
  if (drag.mode === 'resize') return { start: drag.start, duration: Math.max(MIN_BLOCK, snapMinutes(pointerMinute) - drag.start) };
  return { start: snapMinutes(pointerMinute - drag.grab, drag.duration), duration: drag.duration };
}

/** What an active drag's end sends: a plan over the timeline (only when it changes), an unplan for a timeline move ended outside. */
export function dropPatch(task: Task, day: Date, drag: Pick<PlanDrag, 'from' | 'mode' | 'over' | 'start' | 'duration'>): TaskPatch | null {
  if (drag.over) {
    const planned = instantAt(day, drag.start);
    const same = parseDue(task.planned)?.date.getTime() === parseDue(planned)!.date.getTime() && durationOf(task) === drag.duration;
    return same ? null : { planned, plannedMinutes: drag.duration };
  }
  if (drag.from === 'timeline' && drag.mode === 'move') return { planned: null };
  return null;
}

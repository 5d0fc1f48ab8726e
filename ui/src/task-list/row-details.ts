// The line of details under a task row's title, item by item in the order they are shown.
import type { Task, TaskList } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { snoozeUntilLabel } from '@/logic/snooze';
import { isSnoozed, startsLater } from '@/logic/task-timing';

export type RowDetail =
  | { kind: 'list'; name: string; color: string | null }
  | { kind: 'conflict' }
  | { kind: 'snoozed'; text: string }
  | { kind: 'status'; text: 'In progress' | 'Cancelled' }
  | { kind: 'starts'; text: string }
  | { kind: 'due'; text: string; tone: 'overdue' | 'today' | null }
  | { kind: 'reminders' }
  | { kind: 'repeats' }
  | { kind: 'children'; done: number; count: number }
  | { kind: 'notes' }
  | { kind: 'tags'; text: string }
  | { kind: 'pending' };

export interface RowDetailInput {
  task: Task;
  childCount: number;
  childDone: number;
  /** The task's list, shown outside list views; null inside them. */
  list: TaskList | null;
  inConflict: boolean;
  now: Date;
  /** Each tag's shown spelling by its lower-case form; a tag not in it shows as the task spells it. */
  tagSpellings?: ReadonlyMap<string, string>;
}

export function rowDetails({ task, childCount, childDone, list, inConflict, now, tagSpellings }: RowDetailInput): RowDetail[] {
  const open = !task.completed;
  const items: RowDetail[] = [];
  if (list) items.push({ kind: 'list', name: list.name, color: list.color });
  if (inConflict) items.push({ kind: 'conflict' });
  if (open && task.snoozedUntil && isSnoozed(task, now)) {
    const label = snoozeUntilLabel(task.snoozedUntil, now);
    if (label) items.push({ kind: 'snoozed', text: `Snoozed ${label}` });
  }
  if (open && task.status === 'in-process') items.push({ kind: 'status', text: 'In progress' });
  if (task.status === 'cancelled') items.push({ kind: 'status', text: 'Cancelled' });
  const start = parseDue(task.start);
  if (open && start && startsLater(task, now)) items.push({ kind: 'starts', text: `Starts ${dueLabel(start, now)}` });
  const due = parseDue(task.due);
  if (due) {
    const tone = !open ? null : isOverdue(due, now) ? 'overdue' : isDueToday(due, now) ? 'today' : null;
    items.push({ kind: 'due', text: dueLabel(due, now), tone });
  }
  if (open && task.reminders.length > 0) items.push({ kind: 'reminders' });
  if (task.rrule) items.push({ kind: 'repeats' });
  if (childCount > 0) items.push({ kind: 'children', done: childDone, count: childCount });
  if (task.description !== '') items.push({ kind: 'notes' });
  if (task.categories.length > 0) {
    // One spelling per tag, the one the sidebar shows: "#home" and "#Home" on a task are one tag.
    const tags = new Set(task.categories.map((c) => tagSpellings?.get(c.toLowerCase()) ?? c));
    items.push({ kind: 'tags', text: [...tags].map((c) => `#${c}`).join(' ') });
  }
  if (task.pending) items.push({ kind: 'pending' });
  return items;
}

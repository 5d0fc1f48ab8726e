// Keeping task objects whose visible content did not change, so that subscribers compare by identity.
import type { Reminder, Task } from '@/bridge/records';
import { taskMapOf } from './task-map';

function sameCategories(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * A reminder by its JSON text, so key order counts; flat ones (the same keys in the same order, no
 * value an object) are compared value by value without making it.
 */
function sameReminder(x: Record<string, unknown>, y: Record<string, unknown>): boolean {
  const keys = Object.keys(x);
  const other = Object.keys(y);
  if (keys.length === other.length) {
    let equal = true;
    let n = 0;
    for (; n < keys.length; n += 1) {
      const key = keys[n]!;
      const mine = x[key];
      const theirs = y[key];
      if (key !== other[n] || typeof mine === 'object' || typeof theirs === 'object') break;
      if (mine !== theirs) equal = false;
    }
    if (n === keys.length) return equal;
  }
  return JSON.stringify(x) === JSON.stringify(y);
}

/** Reminders one by one (see sameReminder); a snapshot compares every task's, so no closures. */
function sameReminders(a: readonly Reminder[], b: readonly Reminder[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) {
    if (!sameReminder(a[i] as Record<string, unknown>, b[i] as Record<string, unknown>)) return false;
  }
  return true;
}

/**
 * How tasksLookEqual compares each key of the task record (the type generated from the native field
 * list): by value, one by one, by JSON text, or not at all (`completed` follows from `status`). A
 * key added to the record does not type-check here until it is placed.
 */
export const TASK_KEY_COMPARISON = {
  id: 'no',
  uid: 'no',
  listId: 'value',
  summary: 'value',
  description: 'value',
  status: 'value',
  completed: 'no',
  completedAt: 'value',
  priority: 'value',
  due: 'value',
  start: 'value',
  categories: 'each',
  parentUid: 'value',
  rrule: 'value',
  created: 'no',
  modified: 'value',
  sortOrder: 'value',
  reminders: 'json',
  planned: 'value',
  plannedMinutes: 'value',
  snoozedUntil: 'value',
  pending: 'value',
} as const satisfies Record<keyof Task, 'value' | 'each' | 'json' | 'no'>;

/**
 * Whether two versions of a task look the same: the plain fields by value, the categories one by
 * one and the reminders by their JSON text (so key order counts: `at`; `offset`, `related`), as
 * TASK_KEY_COMPARISON says.
 */
export function tasksLookEqual(a: Task, b: Task): boolean {
  // Field by field, written out: a snapshot compares every task it holds. `id`, `uid`, `created`
  // and `completed` are not compared.
  const plainEqual =
    a.summary === b.summary &&
    a.description === b.description &&
    a.status === b.status &&
    a.completedAt === b.completedAt &&
    a.priority === b.priority &&
    a.due === b.due &&
    a.start === b.start &&
    a.parentUid === b.parentUid &&
    a.rrule === b.rrule &&
    a.listId === b.listId &&
    a.pending === b.pending &&
    a.modified === b.modified &&
    a.sortOrder === b.sortOrder &&
    a.planned === b.planned &&
    a.plannedMinutes === b.plannedMinutes &&
    a.snoozedUntil === b.snoozedUntil;
  if (!plainEqual) return false;
  return sameCategories(a.categories, b.categories) && sameReminders(a.reminders, b.reminders);
}

/** Whether the held object may stay for the store's record `next`: it looks equal. */
export function mayKeep(old: Task | undefined, next: Task): old is Task {
  return old !== undefined && (old === next || tasksLookEqual(old, next));
}

/**
 * The object kept for each task object of the last snapshot applied. Task objects are never
 * changed, so the next snapshot bringing the same objects (the chunks of an event that did not
 * change are taken over whole) finds them kept without comparing again.
 */
let keptFor = new WeakMap<Task, Task>();

/** The new task map: the held object where it looks equal to the new one, else the new one. */
export function keepUnchangedTasks(held: Readonly<Record<string, Task>>, tasks: readonly Task[]): Record<string, Task> {
  const values: Task[] = [];
  // Weak: it must not keep the last snapshot's objects alive (a second copy of the whole list)
  // once nothing else holds them.
  const kept = new WeakMap<Task, Task>();
  for (const task of tasks) {
    const old = held[task.id];
    const value = old !== undefined && (old === task || keptFor.get(task) === old || tasksLookEqual(old, task)) ? old : task;
    values.push(value);
    kept.set(task, value);
  }
  keptFor = kept;
  return taskMapOf(values);
}

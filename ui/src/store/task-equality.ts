// Keeping task objects whose visible content did not change, so that subscribers compare by identity.
import type { Task } from '@/bridge/records';

/** Fields compared by value; `id`, `uid`, `created` and `completed` are not compared. */
const PLAIN_FIELDS = [
  'summary',
  'description',
  'status',
  'completedAt',
  'priority',
  'due',
  'start',
  'parentUid',
  'rrule',
  'listId',
  'pending',
  'modified',
  'sortOrder',
  'planned',
  'plannedMinutes',
  'snoozedUntil',
] as const satisfies readonly (keyof Task)[];

/**
 * Whether two versions of a task look the same: the plain fields by value, the categories joined
 * with NUL and the reminders by their JSON text (so key order counts: `at`; `offset`, `related`).
 */
export function tasksLookEqual(a: Task, b: Task): boolean {
  for (const field of PLAIN_FIELDS) if (a[field] !== b[field]) return false;
  if (a.categories.join('\0') !== b.categories.join('\0')) return false;
  return JSON.stringify(a.reminders) === JSON.stringify(b.reminders);
}

/** The new task map: the held object where it looks equal to the new one, else the new one. */
export function keepUnchangedTasks(held: Readonly<Record<string, Task>>, tasks: readonly Task[]): Record<string, Task> {
  const out: Record<string, Task> = {};
  for (const task of tasks) {
    const old = held[task.id];
    out[task.id] = old !== undefined && tasksLookEqual(old, task) ? old : task;
  }
  return out;
}

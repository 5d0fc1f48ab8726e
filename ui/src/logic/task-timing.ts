// When a task shows: starting later, snoozed now, the next snooze end, planned on a day.
import { isSameDay, startOfDay } from 'date-fns';
import type { Task } from '@/bridge/records';
import { parseDue } from '@/lib/due-dates';

// Asked of every task whenever a view is built or counted: the local midnight of each start text
// read once (texts are values, so a kept answer never goes stale), and today's one per instant.
const MAX_KEPT_DAYS = 50_000;
const startDays = new Map<string, number | null>();
let today = { at: NaN, day: NaN };

function startDay(text: string): number | null {
  let day = startDays.get(text);
  if (day === undefined) {
    const start = parseDue(text);
    day = start === null ? null : startOfDay(start.date).getTime();
    if (startDays.size >= MAX_KEPT_DAYS) startDays.clear();
    startDays.set(text, day);
  }
  return day;
}

/** The task has a start whose local day is after today. */
export function startsLater(task: Pick<Task, 'start'>, now: Date): boolean {
  if (!task.start) return false;
  const day = startDay(task.start);
  if (day === null) return false;
  if (today.at !== now.getTime()) today = { at: now.getTime(), day: startOfDay(now).getTime() };
  return day > today.day;
}

/** The task is snoozed until a time after now. */
export function isSnoozed(task: Pick<Task, 'snoozedUntil'>, now: Date): boolean {
  const until = parseDue(task.snoozedUntil);
  return until !== null && until.date.getTime() > now.getTime();
}

/** The earliest snooze end after now among tasks that are not completed, or null. */
export function nextSnoozeEnd(tasks: readonly Task[], now: Date): Date | null {
  let next: Date | null = null;
  for (const task of tasks) {
    if (task.completed) continue;
    const until = parseDue(task.snoozedUntil);
    if (until !== null && until.date > now && (next === null || until.date < next)) next = until.date;
  }
  return next;
}

/** The task is planned on the local day of `day`. */
export function plannedOn(task: Pick<Task, 'planned'>, day: Date): boolean {
  const planned = parseDue(task.planned);
  return planned !== null && isSameDay(planned.date, day);
}

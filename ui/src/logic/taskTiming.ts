// When a task shows: starting later, snoozed now, the next snooze end, planned on a day.
import { isSameDay, startOfDay } from 'date-fns';
import type { Task } from '@/bridge/records';
import { parseDue } from '@/lib/due-dates';

/** The task has a start whose local day is after today. */
export function startsLater(task: Pick<Task, 'start'>, now: Date): boolean {
  const start = parseDue(task.start);
  return start !== null && startOfDay(start.date).getTime() > startOfDay(now).getTime();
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

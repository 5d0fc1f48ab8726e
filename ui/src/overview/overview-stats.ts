// The overview's numbers: what is open, due and overdue now, completions by day, the streak, and
// open tasks by list.
import { addDays, differenceInCalendarDays, format, startOfDay } from 'date-fns';
import type { Task, TaskList } from '@/bridge/records';
import { dayText, isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { searchContext } from '@/logic/search';
import { isSnoozed, plannedOn, startsLater } from '@/logic/task-timing';
import { taskInView } from '@/logic/views';

export interface DayCount {
  day: Date;
  /** One-letter weekday. */
  letter: string;
  count: number;
}

export interface OverviewStats {
  open: number;
  overdue: number;
  dueToday: number;
  dueThisWeek: number;
  completedToday: number;
  completedThisWeek: number;
  streak: number;
  perDay: DayCount[];
  byList: { list: TaskList; count: number }[];
  snoozed: number;
  unplanned: number;
}

/** Completions by local day ("yyyy-MM-dd"): status "completed" with a readable time; cancelled ones never count. */
function completionsByDay(tasks: readonly Task[]): Map<string, number> {
  const days = new Map<string, number>();
  for (const task of tasks) {
    if (task.status !== 'completed') continue;
    const at = parseDue(task.completedAt);
    if (!at) continue;
    const key = dayText(at.date);
    days.set(key, (days.get(key) ?? 0) + 1);
  }
  return days;
}

export function overviewStats(tasks: readonly Task[], lists: readonly TaskList[], now: Date): OverviewStats {
  const today = startOfDay(now);
  const openNow = tasks.filter((t) => !t.completed && !isSnoozed(t, now) && !startsLater(t, now));
  const completions = completionsByDay(tasks);
  const on = (day: Date) => completions.get(dayText(day)) ?? 0;
  const ctx = searchContext(lists, now);

  let overdue = 0;
  let dueToday = 0;
  let dueThisWeek = 0;
  for (const task of openNow) {
    const due = parseDue(task.due);
    if (!due) continue;
    const today_ = isDueToday(due, now);
    if (today_) dueToday += 1;
    else if (isOverdue(due, now)) overdue += 1;
    const days = differenceInCalendarDays(due.date, today);
    if (days >= 0 && days <= 6) dueThisWeek += 1;
  }

  let completedThisWeek = 0;
  for (let n = 0; n < 7; n += 1) completedThisWeek += on(addDays(today, -n));

  let streak = 0;
  for (let day = on(today) > 0 ? today : addDays(today, -1); on(day) > 0; day = addDays(day, -1)) streak += 1;

  const perDay: DayCount[] = [];
  for (let n = 13; n >= 0; n -= 1) {
    const day = addDays(today, -n);
    perDay.push({ day, letter: format(day, 'EEEEE'), count: on(day) });
  }

  const byList = lists
    .map((list) => ({ list, count: openNow.filter((t) => t.listId === list.id).length }))
    .filter((e) => e.count > 0)
    .sort((a, b) => b.count - a.count);

  return {
    open: openNow.length,
    overdue,
    dueToday,
    dueThisWeek,
    completedToday: on(today),
    completedThisWeek,
    streak,
    perDay,
    byList,
    snoozed: tasks.filter((t) => !t.completed && isSnoozed(t, now)).length,
    unplanned: openNow.filter((t) => taskInView('today', t, now, null, ctx) && !plannedOn(t, now)).length,
  };
}

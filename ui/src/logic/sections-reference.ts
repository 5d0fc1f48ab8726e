// The sections of a view built the plain way, every member sorted and grouped again for each
// search: the reference the sections of sections.ts (ordered once, then filtered by the search) are
// checked against. Used by tests only.
import { startOfDay } from 'date-fns';
import type { Task } from '@/bridge/records';
import { dayHeading } from '@/lib/date-labels';
import { isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { flatRows, nestRows } from './rows';
import { matchesSearch, parseSearch, searchContext } from './search';
import type { SectionOptions, ViewSection } from './sections';
import { type TaskComparison, compareCompleted, sortComparator, sortTasks } from './sorting';
import { isSnoozed, startsLater } from './task-timing';
import { type ViewId, taskInView, viewPart, viewQuery } from './views';

function overdueNotToday(task: Task, now: Date): boolean {
  const due = parseDue(task.due);
  return isOverdue(due, now) && !isDueToday(due, now);
}

/** The tasks of `all` that are not in `out`. */
function without(all: readonly Task[], out: readonly Task[]): Task[] {
  const gone = new Set(out);
  return all.filter((t) => !gone.has(t));
}

function time(text: string | null): number {
  return parseDue(text)?.date.getTime() ?? Number.POSITIVE_INFINITY;
}

/** The sections of a view, from every task and the view's preferences, sorted and grouped anew. */
export function referenceSections(view: ViewId, tasks: readonly Task[], options: SectionOptions): ViewSection[] {
  const { now, collapsed } = options;
  const ctx = searchContext(options.lists, now);
  const q = viewQuery(view, options.savedSearches);
  const s = options.search.trim() !== '' ? parseSearch(options.search) : null;
  const c = tasks.filter((t) => taskInView(view, t, now, q, ctx) && (s === null || matchesSearch(t, s, ctx)));
  const shown = options.showCompleted || q?.wantsDone === true || s?.wantsDone === true;
  const d = c.filter((t) => !t.completed || (!shown && options.keep.has(t.id)));
  const snoozed = d.filter((t) => !t.completed && isSnoozed(t, now));
  const h = without(d, snoozed);
  const done = shown ? c.filter((t) => t.completed) : [];
  const sort = sortComparator(options.sort);
  const flat = (list: readonly Task[], compare: TaskComparison = sort) => flatRows(sortTasks(list, compare), tasks);
  const sections: ViewSection[] = [];

  const snoozedSection = () => {
    if (snoozed.length === 0) return;
    const bySnooze: TaskComparison = (a, b) => {
      const [x, y] = [a.snoozedUntil ?? '', b.snoozedUntil ?? ''];
      return x < y ? -1 : x > y ? 1 : sort(a, b);
    };
    sections.push({ id: 'snoozed', title: 'Snoozed', tone: 'muted', rows: flat(snoozed, bySnooze) });
  };

  const listId = viewPart(view, 'list:');
  if (view === 'today') {
    const overdue = h.filter((t) => overdueNotToday(t, now));
    if (overdue.length > 0) sections.push({ id: 'overdue', title: 'Overdue', tone: 'danger', rows: flat(overdue) });
    const rest = without(h, overdue);
    sections.push({ id: 'today', title: overdue.length > 0 ? 'Today' : null, rows: flat(rest) });
  } else if (view === 'upcoming') {
    const dated = h
      .map((task) => ({ task, at: parseDue(task.due) ?? parseDue(task.start) }))
      .filter((e): e is { task: Task; at: NonNullable<typeof e.at> } => e.at !== null)
      .sort((a, b) => a.at.date.getTime() - b.at.date.getTime() || sort(a.task, b.task));
    const overdue: Task[] = [];
    const days = new Map<number, Task[]>();
    for (const { task, at } of dated) {
      if (overdueNotToday(task, now)) {
        overdue.push(task);
        continue;
      }
      const day = startOfDay(at.date).getTime();
      const group = days.get(day);
      if (group) group.push(task);
      else days.set(day, [task]);
    }
    if (overdue.length > 0) {
      sections.push({ id: 'overdue', title: 'Overdue', tone: 'danger', rows: flatRows(overdue, tasks) });
    }
    for (const [day, group] of [...days.entries()].sort((a, b) => a[0] - b[0])) {
      const midnight = new Date(day);
      sections.push({ id: midnight.toISOString(), title: dayHeading(midnight, now), rows: flat(group) });
    }
    if (sections.length === 0) sections.push({ id: 'empty', title: null, rows: [] });
  } else if (listId !== null) {
    const later = s !== null ? [] : h.filter((t) => startsLater(t, now));
    const open = without(h, later);
    const parents = new Set(open.map((t) => `${t.listId}\u0000${t.uid}`));
    const joining = done.filter((t) => t.parentUid && parents.has(`${t.listId}\u0000${t.parentUid}`));
    const openRows = nestRows([...open, ...joining], tasks, collapsed, sort);
    sections.push({ id: 'open', title: null, rows: openRows });
    if (later.length > 0) {
      const byStart: TaskComparison = (a, b) => time(a.start) - time(b.start) || sort(a, b);
      sections.push({ id: 'later', title: 'Starts later', tone: 'muted', rows: nestRows(later, tasks, collapsed, byStart) });
    }
    snoozedSection();
    const placed = new Set(openRows.map((r) => r.task.id));
    const rest = done.filter((t) => !placed.has(t.id));
    if (rest.length > 0) {
      sections.push({ id: 'done', title: 'Completed', tone: 'muted', rows: nestRows(rest, tasks, collapsed, compareCompleted) });
    }
    return sections;
  } else {
    const later = s !== null || q?.wantsLater === true ? [] : h.filter((t) => startsLater(t, now));
    sections.push({ id: 'open', title: null, rows: flat(without(h, later)) });
    if (later.length > 0) sections.push({ id: 'later', title: 'Starts later', tone: 'muted', rows: flat(later) });
    snoozedSection();
  }
  if (done.length > 0) sections.push({ id: 'done', title: 'Completed', tone: 'muted', rows: flat(done, compareCompleted) });
  return sections;
}

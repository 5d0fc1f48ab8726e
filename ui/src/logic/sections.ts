// The sections a view is drawn in: which tasks go where, titled and ordered, per kind of view.
//
// Built in two steps: `orderView` sorts and groups the view's tasks once per change of the tasks or
// of the view's preferences; `viewSections` then keeps, for each search typed, the matching tasks of
// those ordered groups in their order. A keystroke in the search field costs one pass over the
// view's tasks, never a sort of them (a list view nests its matches again: which task is a root
// depends on what matches; it compares places read once rather than the tasks themselves).
import { startOfDay } from 'date-fns';
import type { Task, TaskList } from '@/bridge/records';
import { dayHeading } from '@/lib/date-labels';
import { isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { type SectionRow, flatRows, nestRows, shareChildIndex } from './rows';
import { type SearchContext, type SearchQuery, matchesSearch, parseSearch, searchContext, searchText } from './search';
import { type SortMode, type TaskComparison, compareCompleted, rankedAfter, rankedComparison, replacedInOrder, sortComparator, sortTasks } from './sorting';
import { isSnoozed, startsLater } from './task-timing';
import { type SavedSearch, type ViewId, taskInView, viewPart, viewQuery } from './views';

export interface ViewSection {
  id: string;
  /** Null for a section shown without a heading. */
  title: string | null;
  tone?: 'danger' | 'muted';
  rows: SectionRow[];
}

/** What the order of a view's sections depends on besides its tasks (everything but the search). */
export interface OrderOptions {
  showCompleted: boolean;
  /** Task uids of collapsed parents. */
  collapsed: Readonly<Record<string, boolean>>;
  sort: SortMode;
  lists: readonly TaskList[];
  savedSearches: readonly SavedSearch[];
  /** Ids of tasks completed a moment ago that keep their place while completed tasks are hidden. */
  keep: ReadonlySet<string>;
  now: Date;
}

export interface SectionOptions extends OrderOptions {
  /** The search field's text. */
  search: string;
}


function overdueNotToday(task: Task, now: Date): boolean {
  const due = parseDue(task.due);
  return isOverdue(due, now) && !isDueToday(due, now);
}

function time(text: string | null): number {
  return parseDue(text)?.date.getTime() ?? Number.POSITIVE_INFINITY;
}

/** A day of Upcoming: its section's id and title, and its tasks in their order. */
interface UpcomingDay {
  id: string;
  title: string;
  tasks: Task[];
}

/**
 * The view's held tasks (open ones not snoozed, and completed ones kept in place) grouped as the
 * kind of view draws them. `held` orders: "flat" by the sort; "list" as the tasks came (nesting
 * sorts them, by places read once: `sort`, `byStart` and `byCompleted` order as the view's sort,
 * the start-then-sort order of waiting tasks and the completed order do).
 */
type Groups =
  | { kind: 'today'; overdue: Task[]; rest: Task[] }
  | { kind: 'upcoming'; overdue: Task[]; days: UpcomingDay[] }
  | { kind: 'flat'; held: Task[] }
  | { kind: 'list'; held: Task[]; completed: Task[]; sort: TaskComparison; byStart: TaskComparison; byCompleted: TaskComparison };

/** A view's tasks sorted and grouped once (by `orderView`), for `viewSections` to filter. */
export interface OrderedView {
  readonly view: ViewId;
  readonly tasks: readonly Task[];
  readonly options: OrderOptions;
  readonly ctx: SearchContext;
  /** The view's own query (a tag or saved-search view), else null. */
  readonly query: SearchQuery | null;
  readonly groups: Groups;
  /** Held tasks that start on a later day (none in Today and Upcoming, which do not set them apart). */
  readonly later: ReadonlySet<Task>;
  /** Open tasks snoozed now, by the end of their snooze, ties by the sort. */
  readonly snoozed: readonly Task[];
  /** Completed tasks, the most recently completed first (asked for when first shown). */
  completed(): readonly Task[];
  /** The completed members in the tasks' order. */
  readonly completedMembers: readonly Task[];
  /** The comparisons of the view's sort and of its snoozed tasks. */
  readonly sort: TaskComparison;
  readonly bySnooze: TaskComparison;
  /** The sections without a search, kept once made. */
  unfiltered: ViewSection[] | null;
}

/** Sorts and groups the view's tasks: what every search in it then filters. */
export function orderView(view: ViewId, tasks: readonly Task[], options: OrderOptions): OrderedView {
  const { now } = options;
  const ctx = searchContext(options.lists, now);
  const query = viewQuery(view, options.savedSearches);
  const members = tasks.filter((t) => taskInView(view, t, now, query, ctx));
  const held: Task[] = [];
  const snoozedOpen: Task[] = [];
  const completed: Task[] = [];
  for (const t of members) {
    // Read here, once per task object, rather than by the first keystroke of a search.
    searchText(t);
    if (t.completed) {
      completed.push(t);
      if (options.keep.has(t.id)) held.push(t);
    } else if (isSnoozed(t, now)) snoozedOpen.push(t);
    else held.push(t);
  }
  const sort = sortComparator(options.sort);
  const bySnooze: TaskComparison = (a, b) => {
    const [x, y] = [a.snoozedUntil ?? '', b.snoozedUntil ?? ''];
    return x < y ? -1 : x > y ? 1 : sort(a, b);
  };
  const listView = viewPart(view, 'list:') !== null;
  // Today and Upcoming do not set waiting tasks apart.
  const apart = view !== 'today' && view !== 'upcoming';
  const later = new Set(apart ? held.filter((t) => startsLater(t, now)) : []);

  let groups: Groups;
  if (view === 'today') {
    const sorted = sortTasks(held, sort);
    groups = { kind: 'today', overdue: sorted.filter((t) => overdueNotToday(t, now)), rest: sorted.filter((t) => !overdueNotToday(t, now)) };
  } else if (view === 'upcoming') {
    const dated = held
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
    const upcoming = [...days.entries()]
      .sort((a, b) => a[0] - b[0])
      .map(([day, group]) => {
        const midnight = new Date(day);
        return { id: midnight.toISOString(), title: dayHeading(midnight, now), tasks: sortTasks(group, sort) };
      });
    groups = { kind: 'upcoming', overdue, days: upcoming };
  } else if (listView) {
    const byStart: TaskComparison = (a, b) => time(a.start) - time(b.start) || sort(a, b);
    groups = {
      kind: 'list',
      held,
      completed,
      sort: rankedComparison(members, sort),
      byStart: rankedComparison([...later], byStart),
      byCompleted: rankedComparison(completed, compareCompleted),
    };
  } else {
    groups = { kind: 'flat', held: sortTasks(held, sort) };
  }

  let completedInOrder: Task[] | null = null;
  return {
    view,
    tasks,
    options,
    ctx,
    query,
    groups,
    later,
    snoozed: apart ? sortTasks(snoozedOpen, bySnooze) : [],
    completed: () => (completedInOrder ??= sortTasks(completed, compareCompleted)),
    completedMembers: completed,
    sort,
    bySnooze,
    unfiltered: null,
  };
}

/** Whether two versions of a task hold the same place in every subtask tree and count alike for their parents. */
function sameTree(a: Task, b: Task): boolean {
  return a.id === b.id && a.uid === b.uid && a.listId === b.listId && a.parentUid === b.parentUid && a.completed === b.completed;
}

/** `list` with `next` where `old` is; null when `old` is not in it. */
function swapped(list: readonly Task[], old: Task, next: Task): Task[] | null {
  const at = list.indexOf(old);
  if (at < 0) return null;
  const out = list.slice();
  out[at] = next;
  return out;
}

/**
 * The sections made by `orderViewAfter` from earlier ones, each with the earlier sections (same
 * rows in the same places), held weakly: sections never keep all their forerunners alive.
 */
const patchedSections = new WeakMap<readonly ViewSection[], WeakRef<readonly ViewSection[]>>();

/** Whether `after` has the rows of `before`, by task id, section by section in the same places. */
export function rowsInSamePlaces(before: readonly ViewSection[], after: readonly ViewSection[]): boolean {
  return patchedSections.get(after)?.deref() === before;
}

/**
 * The ordered view of `tasks`, which are the tasks `prev` was ordered from with the `replaced` ones
 * replaced in their places: `prev` with the new objects put in, when each takes its old one's place
 * in every group and section (the same membership, kind of row and tree, and an order against its
 * neighbours that does not change); null when one moves, and the view must be ordered anew.
 * Ordered as of `prev`'s time, as `orderView` would be with that time.
 */
export function orderViewAfter(prev: OrderedView, tasks: readonly Task[], replaced: readonly (readonly [Task, Task])[]): OrderedView | null {
  const { view, options, ctx, query } = prev;
  const { now, keep } = options;
  const apart = view !== 'today' && view !== 'upcoming';
  let { groups, later, snoozed, completedMembers } = prev;
  let completedInOrder: readonly Task[] | null = null;
  const rows = new Map<Task, Task>();
  for (const [old, next] of replaced) {
    if (!sameTree(old, next)) return null;
    const member = taskInView(view, old, now, query, ctx);
    if (member !== taskInView(view, next, now, query, ctx)) return null;
    if (!member) continue;
    searchText(next);
    const open = !old.completed;
    const wasSnoozed = open && isSnoozed(old, now);
    if (open && wasSnoozed !== isSnoozed(next, now)) return null;
    const held = open ? !wasSnoozed : keep.has(old.id);
    const wasLater = later.has(old);
    if (wasLater !== (apart && held && startsLater(next, now))) return null;
    if (wasLater) later = new Set([...later].map((t) => (t === old ? next : t)));
    if (wasSnoozed && apart) {
      const order = replacedInOrder(snoozed, old, next, prev.bySnooze);
      if (order === null) return null;
      snoozed = order;
    }
    if (!open) {
      const members = swapped(completedMembers, old, next);
      const order = replacedInOrder(completedInOrder ?? prev.completed(), old, next, compareCompleted);
      if (members === null || order === null) return null;
      completedMembers = members;
      completedInOrder = order;
    }
    if (groups.kind === 'upcoming') return null;
    if (groups.kind === 'flat') {
      if (!held) continue;
      const order = replacedInOrder(groups.held, old, next, prev.sort);
      if (order === null) return null;
      groups = { kind: 'flat', held: order };
    } else if (groups.kind === 'today') {
      if (!held) continue;
      const overdue = overdueNotToday(old, now);
      if (overdue !== overdueNotToday(next, now)) return null;
      const order = replacedInOrder(overdue ? groups.overdue : groups.rest, old, next, prev.sort);
      if (order === null) return null;
      groups = overdue ? { ...groups, overdue: order } : { ...groups, rest: order };
    } else {
      const sort = rankedAfter(groups.sort, old, next);
      const byStart = wasLater ? rankedAfter(groups.byStart, old, next) : groups.byStart;
      const byCompleted = open ? groups.byCompleted : rankedAfter(groups.byCompleted, old, next);
      const inHeld = held ? swapped(groups.held, old, next) : groups.held;
      const done = open ? groups.completed : swapped(groups.completed, old, next);
      if (sort === null || byStart === null || byCompleted === null || inHeld === null || done === null) return null;
      groups = { ...groups, held: inHeld, completed: done, sort, byStart, byCompleted };
    }
    rows.set(old, next);
  }
  shareChildIndex(prev.tasks, tasks);
  let unfiltered: ViewSection[] | null = null;
  if (prev.unfiltered !== null) {
    const before = prev.unfiltered;
    unfiltered = rows.size === 0 ? before : before.map((section) => {
      if (!section.rows.some((row) => rows.has(row.task))) return section;
      return { ...section, rows: section.rows.map((row) => {
        const next = rows.get(row.task);
        return next === undefined ? row : { ...row, task: next };
      }) };
    });
    if (unfiltered !== before) patchedSections.set(unfiltered, new WeakRef(before));
  }
  const members = completedMembers;
  return {
    ...prev,
    tasks,
    groups,
    later,
    snoozed,
    completedMembers: members,
    completed: completedInOrder === null ? prev.completed : () => (completedInOrder ??= sortTasks(members, compareCompleted)),
    unfiltered,
  };
}

/** The sections of an ordered view with the tasks that match the search field's text. */
export function viewSections(ordered: OrderedView, search: string): ViewSection[] {
  const searching = search.trim() !== '';
  if (!searching && ordered.unfiltered !== null) return ordered.unfiltered;
  const { tasks, ctx, query, groups, later, options } = ordered;
  const { collapsed } = options;
  const s = searching ? parseSearch(search) : null;
  const match = s === null ? () => true : (t: Task) => matchesSearch(t, s, ctx);
  const shown = options.showCompleted || query?.wantsDone === true || s?.wantsDone === true;
  // A held task shows when it matches; a completed one held in place only while completed tasks are hidden.
  const isHeld = (t: Task) => (!t.completed || !shown) && match(t);
  const flat = (list: readonly Task[]) => flatRows(list, tasks);
  const sections: ViewSection[] = [];

  const snoozedSection = () => {
    const snoozed = s === null ? ordered.snoozed : ordered.snoozed.filter(match);
    if (snoozed.length > 0) sections.push({ id: 'snoozed', title: 'Snoozed', tone: 'muted', rows: flat(snoozed) });
  };

  if (groups.kind === 'list') {
    const h = groups.held.filter(isHeld);
    const laterRows = s !== null ? [] : h.filter((t) => later.has(t));
    const open = laterRows.length === 0 ? h : h.filter((t) => !later.has(t));
    const done = shown ? groups.completed.filter(match) : [];
    const parents = new Set(open.map((t) => `${t.listId}\u0000${t.uid}`));
    const joining = done.filter((t) => t.parentUid && parents.has(`${t.listId}\u0000${t.parentUid}`));
    const openRows = nestRows([...open, ...joining], tasks, collapsed, groups.sort);
    sections.push({ id: 'open', title: null, rows: openRows });
    if (laterRows.length > 0) {
      sections.push({ id: 'later', title: 'Starts later', tone: 'muted', rows: nestRows(laterRows, tasks, collapsed, groups.byStart) });
    }
    snoozedSection();
    const placed = new Set(openRows.map((r) => r.task.id));
    const rest = done.filter((t) => !placed.has(t.id));
    if (rest.length > 0) {
      sections.push({ id: 'done', title: 'Completed', tone: 'muted', rows: nestRows(rest, tasks, collapsed, groups.byCompleted) });
    }
  } else {
    if (groups.kind === 'today') {
      const overdue = groups.overdue.filter(isHeld);
      if (overdue.length > 0) sections.push({ id: 'overdue', title: 'Overdue', tone: 'danger', rows: flat(overdue) });
      sections.push({ id: 'today', title: overdue.length > 0 ? 'Today' : null, rows: flat(groups.rest.filter(isHeld)) });
    } else if (groups.kind === 'upcoming') {
      const overdue = groups.overdue.filter(isHeld);
      if (overdue.length > 0) sections.push({ id: 'overdue', title: 'Overdue', tone: 'danger', rows: flat(overdue) });
      for (const day of groups.days) {
        const rows = day.tasks.filter(isHeld);
        if (rows.length > 0) sections.push({ id: day.id, title: day.title, rows: flat(rows) });
      }
      if (sections.length === 0) sections.push({ id: 'empty', title: null, rows: [] });
    } else {
      // While searching, or in a view that asks for them, waiting tasks are not set apart.
      const apart = s === null && query?.wantsLater !== true;
      const open: Task[] = [];
      const laterRows: Task[] = [];
      for (const t of groups.held) {
        if (!isHeld(t)) continue;
        if (apart && later.has(t)) laterRows.push(t);
        else open.push(t);
      }
      sections.push({ id: 'open', title: null, rows: flat(open) });
      if (laterRows.length > 0) sections.push({ id: 'later', title: 'Starts later', tone: 'muted', rows: flat(laterRows) });
      snoozedSection();
    }
    const done = shown ? ordered.completed().filter(match) : [];
    if (done.length > 0) sections.push({ id: 'done', title: 'Completed', tone: 'muted', rows: flat(done) });
  }
  if (!searching) ordered.unfiltered = sections;
  return sections;
}

/** The sections of a view, from every task and the view's preferences. */
export function buildSections(view: ViewId, tasks: readonly Task[], options: SectionOptions): ViewSection[] {
  return viewSections(orderView(view, tasks, options), options.search);
}

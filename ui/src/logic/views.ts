// Views of the task collection: their ids, which tasks each holds, their counts and validity.
import type { Task, TaskList } from '@/bridge/records';
import { isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { type SearchContext, type SearchQuery, matchesSearch, parseSearch, searchContext } from './search';
import { isSnoozed, plannedOn, startsLater } from './task-timing';

/**
 * What the main window shows: "today", "plan", "upcoming", "important", "all", "overview",
 * "list:" + list id, "tag:" + tag, or "search:" + saved search id.
 */
export type ViewId = string;

export interface SavedSearch {
  id: string;
  name: string;
  query: string;
}

export const builtInViews: readonly { id: ViewId; label: string }[] = [
  { id: 'today', label: 'Today' },
  { id: 'plan', label: 'Plan' },
  { id: 'upcoming', label: 'Upcoming' },
  { id: 'important', label: 'Important' },
  { id: 'all', label: 'All tasks' },
];

/** The text after a view id's prefix ("list:", "tag:", "search:"), or null for another kind. */
export function viewPart(view: ViewId, prefix: 'list:' | 'tag:' | 'search:'): string | null {
  return view.startsWith(prefix) ? view.slice(prefix.length) : null;
}

/** The query of a tag or saved-search view; null for other views. */
export function viewQuery(view: ViewId, savedSearches: readonly SavedSearch[]): SearchQuery | null {
  const tag = viewPart(view, 'tag:');
  if (tag !== null) return parseSearch(`tag:"${tag.replaceAll('"', '')}"`);
  const id = viewPart(view, 'search:');
  if (id !== null) return parseSearch(savedSearches.find((s) => s.id === id)?.query ?? '');
  return null;
}

function completedToday(task: Task, now: Date): boolean {
  return isDueToday(parseDue(task.completedAt), now);
}

/** Whether the task belongs to the view (`query` is the view's own query, from `viewQuery`). */
export function taskInView(view: ViewId, task: Task, now: Date, query: SearchQuery | null, ctx: SearchContext): boolean {
  const listId = viewPart(view, 'list:');
  if (listId !== null) return task.listId === listId;
  if (view.startsWith('tag:') || view.startsWith('search:')) {
    return matchesSearch(task, query ?? viewQuery(view, []) ?? parseSearch(''), ctx);
  }
  switch (view) {
    case 'today':
    case 'plan': {
      if (task.completed) return completedToday(task, now);
      const due = parseDue(task.due);
      const start = parseDue(task.start);
      return isOverdue(due, now) || isDueToday(due, now) || isDueToday(start, now);
    }
    case 'upcoming':
      return parseDue(task.due) !== null || (!task.completed && startsLater(task, now));
    case 'important':
      return task.priority >= 1 && task.priority <= 4 && !(!task.completed && startsLater(task, now));
    case 'all':
      return true;
    default:
      return false;
  }
}

export interface CountOptions {
  lists: readonly TaskList[];
  savedSearches: readonly SavedSearch[];
}

/**
 * Whether a task counts in the number shown for its view: in the sidebar and in the list's header
 * alike, so the two always agree. It counts when it is open, not snoozed and not waiting for its
 * start (in Upcoming, and where the query asks for later tasks, waiting ones count too): snoozed
 * and waiting tasks are out of the way for now, each under a heading of its own in the list. A
 * subtask counts as any task does, shown under a collapsed parent or not.
 */
export function countsInView(task: Task, now: Date, laterToo: boolean): boolean {
  return !task.completed && !isSnoozed(task, now) && (laterToo || !startsLater(task, now));
}

/**
 * The number shown for a view: its members that count (`countsInView`). With `search`, the text
 * of the search field, only those that match it as well (the list's header while searching).
 */
export function viewCount(view: ViewId, tasks: readonly Task[], now: Date, options: CountOptions, search = ''): number {
  if (view === 'overview') return 0;
  if (view === 'plan') {
    return tasks.filter((t) => !t.completed && !isSnoozed(t, now) && plannedOn(t, now)).length;
  }
  const query = viewQuery(view, options.savedSearches);
  const typed = search.trim() === '' ? null : parseSearch(search);
  const ctx = searchContext(options.lists, now);
  const laterToo = view === 'upcoming' || query?.wantsLater === true || typed?.wantsLater === true;
  return tasks.filter(
    (t) => countsInView(t, now, laterToo) && taskInView(view, t, now, query, ctx) && (typed === null || matchesSearch(t, typed, ctx)),
  ).length;
}

/**
 * `viewCount` of every built-in view at once, by id, in one pass over the tasks: each task's dates
 * are read once for all the views.
 */
export function builtInViewCounts(tasks: readonly Task[], now: Date): Record<string, number> {
  let today = 0;
  let plan = 0;
  let upcoming = 0;
  let important = 0;
  let all = 0;
  for (const t of tasks) {
    if (t.completed || isSnoozed(t, now)) continue;
    if (plannedOn(t, now)) plan += 1;
    const due = parseDue(t.due);
    const later = startsLater(t, now);
    if (due !== null || later) upcoming += 1;
    if (later) continue;
    all += 1;
    if (t.priority >= 1 && t.priority <= 4) important += 1;
    if (isOverdue(due, now) || isDueToday(due, now) || isDueToday(parseDue(t.start), now)) today += 1;
  }
  return { today, plan, upcoming, important, all };
}

/** The number beside a task list in the sidebar: its tasks that count (`countsInView`). */
export function listCount(listId: string, tasks: readonly Task[], now: Date): number {
  return tasks.filter((t) => t.listId === listId && countsInView(t, now, false)).length;
}

/** `listCount` of every list at once, in one pass over the tasks (lists without tasks count 0). */
export function listCounts(listIds: readonly string[], tasks: readonly Task[], now: Date): Record<string, number> {
  const counts = new Map(listIds.map((id) => [id, 0]));
  for (const t of tasks) {
    const count = counts.get(t.listId);
    if (count !== undefined && countsInView(t, now, false)) counts.set(t.listId, count + 1);
  }
  return Object.fromEntries(counts);
}

const tagCollator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** A tag's spellings ("home", "Home") by the number of tasks that carry each. */
type Spellings = Map<string, number>;

/**
 * The one spelling a tag is shown with, in the sidebar and in every row: the one most tasks carry;
 * between spellings carried equally often, the first in code-unit order ("Home" before "home").
 * It depends on the tasks alone, never on their order, so it does not change when a sync or a
 * sort moves them.
 */
function shownSpelling(spellings: Spellings): string {
  let best = '';
  let most = 0;
  for (const [spelling, count] of spellings) {
    if (count > most || (count === most && spelling < best)) [best, most] = [spelling, count];
  }
  return best;
}

/** Every tag, in its shown spelling, with the number of its tasks that count (`countsInView`). */
export function tagCounts(tasks: readonly Task[], now: Date): { tag: string; count: number }[] {
  const byKey = new Map<string, { count: number; spellings: Spellings }>();
  // Each spelling's entry, found once per spelling rather than once per task.
  const bySpelling = new Map<string, { count: number; spellings: Spellings }>();
  const entryOf = (category: string) => {
    let entry = bySpelling.get(category);
    if (!entry) {
      const k = category.toLowerCase();
      entry = byKey.get(k);
      if (!entry) byKey.set(k, (entry = { count: 0, spellings: new Map() }));
      bySpelling.set(category, entry);
    }
    return entry;
  };
  for (const task of tasks) {
    const categories = task.categories;
    if (categories.length === 0) continue;
    const counts = countsInView(task, now, false);
    if (categories.length === 1) {
      const entry = entryOf(categories[0]);
      if (counts) entry.count += 1;
      entry.spellings.set(categories[0], (entry.spellings.get(categories[0]) ?? 0) + 1);
      continue;
    }
    const seen = new Set<{ count: number; spellings: Spellings }>();
    for (const category of new Set(categories)) {
      const entry = entryOf(category);
      if (counts && !seen.has(entry)) entry.count += 1;
      seen.add(entry);
      entry.spellings.set(category, (entry.spellings.get(category) ?? 0) + 1);
    }
  }
  return [...byKey.values()]
    .map(({ count, spellings }) => ({ tag: shownSpelling(spellings), count }))
    .sort((a, b) => tagCollator.compare(a.tag, b.tag));
}

/**
 * Counts by key, of tasks that replaced others, from the counts before: `count` must count each
 * task by itself (a sum over the tasks), as the view, list and saved-search counts do.
 */
export function countsAfter(
  counts: Readonly<Record<string, number>>,
  replaced: readonly (readonly [Task, Task])[],
  count: (tasks: readonly Task[]) => Record<string, number>,
): Record<string, number> {
  const gone = count(replaced.map(([old]) => old));
  const come = count(replaced.map(([, next]) => next));
  const keys = Object.keys(counts);
  // The same counts stay the same object: what shows them is not drawn again.
  if (keys.every((key) => (gone[key] ?? 0) === (come[key] ?? 0))) return counts as Record<string, number>;
  const out = { ...counts };
  for (const key of keys) out[key] = out[key]! - (gone[key] ?? 0) + (come[key] ?? 0);
  return out;
}

/**
 * `tagCounts` of tasks that replaced others, from the counts before; null when a task's tags
 * changed (a tag's shown spelling may change with them: that is worked out anew).
 */
export function tagCountsAfter(
  counts: { tag: string; count: number }[],
  replaced: readonly (readonly [Task, Task])[],
  now: Date,
): { tag: string; count: number }[] | null {
  const delta = new Map<string, number>();
  for (const [old, next] of replaced) {
    const a = old.categories;
    const b = next.categories;
    if (a.length !== b.length || a.some((tag, i) => tag !== b[i])) return null;
    const change = Number(countsInView(next, now, false)) - Number(countsInView(old, now, false));
    if (change === 0) continue;
    for (const key of new Set(a.map((tag) => tag.toLowerCase()))) delta.set(key, (delta.get(key) ?? 0) + change);
  }
  if (delta.size === 0) return counts;
  return counts.map((entry) => {
    const change = delta.get(entry.tag.toLowerCase());
    return change === undefined ? entry : { tag: entry.tag, count: entry.count + change };
  });
}

/** A list view needs its list, a saved-search view its saved search; every other id is valid. */
export function viewIsValid(view: ViewId, lists: readonly TaskList[], savedSearches: readonly SavedSearch[]): boolean {
  const listId = viewPart(view, 'list:');
  if (listId !== null) return lists.some((l) => l.id === listId);
  const searchId = viewPart(view, 'search:');
  if (searchId !== null) return savedSearches.some((s) => s.id === searchId);
  return true;
}

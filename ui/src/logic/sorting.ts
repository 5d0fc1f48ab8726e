// Sort orders of the task views and the manual rank that drag and drop keeps.
//
// Trap: `created` is compared as text in the smart order but as milliseconds in "created" and
// "manual"; a whole-day due counts as its local midnight, so it sorts before a time that day.
import type { Task } from '@/bridge/records';
import { parseDue } from '@/lib/due-dates';

export type SortMode = 'smart' | 'manual' | 'priority' | 'title' | 'created';

export interface SortModeInfo {
  value: SortMode;
  label: string;
  /** Offered only in list views. */
  listViewsOnly: boolean;
}

export const sortModes: readonly SortModeInfo[] = [
  { value: 'smart', label: 'Due date, then priority', listViewsOnly: false },
  { value: 'manual', label: 'Manual (drag and drop)', listViewsOnly: true },
  { value: 'priority', label: 'Priority', listViewsOnly: false },
  { value: 'title', label: 'Title', listViewsOnly: false },
  { value: 'created', label: 'Newest first', listViewsOnly: false },
];

export type TaskComparison = (a: Task, b: Task) => number;

/** Seconds from 1970-01-01 to 2001-01-01 (UTC): manual ranks count from 2001. */
const RANK_EPOCH_SECONDS = 978_307_200;

const titleCollator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
const defaultCollator = new Intl.Collator();

function compareNumbers(a: number, b: number): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function dueKey(task: Task): number {
  return parseDue(task.due)?.date.getTime() ?? Number.POSITIVE_INFINITY;
}

/** dueKey reading each due text once: a sort compares each task many times. Lives for one sort. */
function memoDueKey(): (task: Task) => number {
  const keys = new Map<string, number>();
  return (task) => {
    if (!task.due) return Number.POSITIVE_INFINITY;
    let key = keys.get(task.due);
    if (key === undefined) {
      key = dueKey(task);
      keys.set(task.due, key);
    }
    return key;
  };
}

function priorityKey(task: Task): number {
  return task.priority === 0 ? 10 : task.priority;
}

function createdTime(task: Task): number {
  const time = task.created ? Date.parse(task.created) : Number.NaN;
  return Number.isNaN(time) ? 0 : time;
}

/** Summaries by the locale's rules, digit runs as numbers, case and accents ignored. */
export const compareTitles: TaskComparison = (a, b) => titleCollator.compare(a.summary, b.summary);

function smartComparison(due: (task: Task) => number): TaskComparison {
  return (a, b) =>
    compareNumbers(due(a), due(b)) ||
    compareNumbers(priorityKey(a), priorityKey(b)) ||
    compareNumbers(a.sortOrder ?? 0, b.sortOrder ?? 0) ||
    compareText(a.created ?? '', b.created ?? '') ||
    defaultCollator.compare(a.summary, b.summary);
}

export const compareSmart: TaskComparison = smartComparison(dueKey);

/** Completed rows: the most recently completed first (no time last), then by summary. */
export const compareCompleted: TaskComparison = (a, b) =>
  compareText(b.completedAt ?? '', a.completedAt ?? '') || defaultCollator.compare(a.summary, b.summary);

/** The manual order key: `sortOrder`, else the whole seconds from 2001-01-01 UTC to `created`, else 0. */
export function manualRank(task: Task): number {
  if (task.sortOrder !== null && task.sortOrder !== undefined) return task.sortOrder;
  const time = task.created ? Date.parse(task.created) : Number.NaN;
  return Number.isNaN(time) ? 0 : Math.floor(time / 1000) - RANK_EPOCH_SECONDS;
}

/** Three numbers and a text a comparison compares first, in this order, before anything else (see sortTasks). */
interface Keyed {
  task: Task;
  first: number;
  second: number;
  third: number;
  text: string;
}

type LeadingKeys = (task: Task) => Keyed;

const leadingKeys = new WeakMap<TaskComparison, LeadingKeys>();

function withLeadingKeys(compare: TaskComparison, keys: LeadingKeys): TaskComparison {
  leadingKeys.set(compare, keys);
  return compare;
}

/**
 * `tasks` sorted by `compare`, as `[...tasks].sort(compare)` would: for the comparison of a sort
 * mode that starts with numbers and a text, these are read once per task rather than once per
 * comparison.
 */
export function sortTasks(tasks: readonly Task[], compare: TaskComparison): Task[] {
  const keys = leadingKeys.get(compare);
  if (!keys) return [...tasks].sort(compare);
  const keyed = tasks.map(keys);
  keyed.sort(
    (a, b) =>
      compareNumbers(a.first, b.first) ||
      compareNumbers(a.second, b.second) ||
      compareNumbers(a.third, b.third) ||
      compareText(a.text, b.text) ||
      compare(a.task, b.task),
  );
  return keyed.map((k) => k.task);
}

/** The comparison of a sort mode (smart for an unknown one); take one per sort: it keeps what it read. */
export function sortComparator(mode: SortMode): TaskComparison {
  const due = memoDueKey();
  // Both orders end on the manual rank and the creation time.
  const keyed = (task: Task, first: number, second: number): Keyed => ({
    task,
    first,
    second,
    third: task.sortOrder ?? 0,
    text: task.created ?? '',
  });
  const smart = withLeadingKeys(smartComparison(due), (task) => keyed(task, due(task), priorityKey(task)));
  switch (mode) {
    case 'priority':
      return withLeadingKeys(
        (a, b) => compareNumbers(priorityKey(a), priorityKey(b)) || smart(a, b),
        (task) => keyed(task, priorityKey(task), due(task)),
      );
    case 'title':
      return (a, b) => compareTitles(a, b) || smart(a, b);
    case 'created':
      return (a, b) => compareNumbers(createdTime(b), createdTime(a)) || compareTitles(a, b);
    case 'manual':
      return (a, b) =>
        compareNumbers(manualRank(a), manualRank(b)) || compareNumbers(createdTime(a), createdTime(b)) || compareTitles(a, b);
    default:
      return smart;
  }
}

/**
 * A comparison that orders as `compare` does, read from each task's place among `tasks` sorted by
 * it (tasks that `compare` finds equal share a place, so a sort by either gives the same order):
 * sorting some of them again compares two numbers. Only for tasks among `tasks`.
 */
export function rankedComparison(tasks: readonly Task[], compare: TaskComparison): TaskComparison {
  const sorted = sortTasks(tasks, compare);
  const ranks = new Map<Task, number>();
  let rank = 0;
  let previous: Task | null = null;
  for (const task of sorted) {
    if (previous !== null && compare(previous, task) !== 0) rank += 1;
    ranks.set(task, rank);
    previous = task;
  }
  return ranked({ sorted, ranks, compare });
}

/** What a ranked comparison reads: its tasks sorted, their places, and the comparison they follow. */
interface Ranking {
  sorted: readonly Task[];
  ranks: ReadonlyMap<Task, number>;
  compare: TaskComparison;
}

const rankings = new WeakMap<TaskComparison, Ranking>();

function ranked(ranking: Ranking): TaskComparison {
  const { ranks } = ranking;
  const rankOf = (task: Task) => ranks.get(task) ?? Number.POSITIVE_INFINITY;
  const comparison = withLeadingKeys(
    (a, b) => compareNumbers(rankOf(a), rankOf(b)),
    (task) => ({ task, first: rankOf(task), second: 0, third: 0, text: '' }),
  );
  rankings.set(comparison, ranking);
  return comparison;
}

/**
 * `sorted` (sorted by `compare`, a stable sort of tasks in a fixed order) with `next` in the place
 * of `old`, where `next` takes that place in the tasks' order: what sorting again would give when
 * `next` compares with both neighbours as `old` did (ties included, so it joins the same run of
 * equal tasks). Null when it would move, or `old` is not there.
 */
export function replacedInOrder(sorted: readonly Task[], old: Task, next: Task, compare: TaskComparison): Task[] | null {
  const at = sorted.indexOf(old);
  if (at < 0) return null;
  const before = at > 0 ? sorted[at - 1] : undefined;
  const after = at + 1 < sorted.length ? sorted[at + 1] : undefined;
  if (before !== undefined && Math.sign(compare(before, next)) !== Math.sign(compare(before, old))) return null;
  if (after !== undefined && Math.sign(compare(next, after)) !== Math.sign(compare(old, after))) return null;
  const out = sorted.slice();
  out[at] = next;
  return out;
}

/**
 * A ranked comparison (see rankedComparison) with `next` ranked where `old` was, when every place
 * stays (see replacedInOrder); null when the places change or it is no ranked comparison.
 */
export function rankedAfter(comparison: TaskComparison, old: Task, next: Task): TaskComparison | null {
  const ranking = rankings.get(comparison);
  const rank = ranking?.ranks.get(old);
  if (ranking === undefined || rank === undefined) return null;
  const sorted = replacedInOrder(ranking.sorted, old, next, ranking.compare);
  if (sorted === null) return null;
  const ranks = new Map(ranking.ranks);
  ranks.delete(old);
  ranks.set(next, rank);
  return ranked({ sorted, ranks, compare: ranking.compare });
}

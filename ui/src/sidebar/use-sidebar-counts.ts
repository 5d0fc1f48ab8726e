// The sidebar's numbers, recomputed when tasks, lists or saved searches change and when the date
// does. Each group of the sidebar counts its own: after a new snapshot each count is a step of its
// own in a render that yields to the page (a collection of thousands takes a while). While only the
// first screen's part of the data is in, there are none: no count rather than a wrong one.
import type { DependencyList } from 'react';
import type { Task } from '@/bridge/records';
import { sameDepsBut, useKeptUpdate } from '@/lib/use-kept-memo';
import { builtInViewCounts, countsAfter, listCounts, tagCounts, tagCountsAfter, viewCount } from '@/logic/views';
import { type Replacement, replacedInValues } from '@/store/task-edits';
import { useUi } from '@/store/ui-store';
import { useDrawnTasks } from '@/store/use-drawn-tasks';
import { taskValues } from '@/store/task-values';
import { useDayTick } from '@/task-list/use-day-tick';
import type { ViewId } from '@/logic/views';

const NONE: readonly Task[] = [];

/** Every task, as the sidebar counts them (as drawn: see use-drawn-tasks.ts); none before all are in. */
function useCountedTasks(): { all: readonly Task[]; today: string } {
  const tasks = useDrawnTasks();
  const today = useDayTick();
  const values = taskValues(tasks);
  const all = useUi((s) => s.firstPart) ? NONE : values;
  return { all, today };
}

/** What a count was worked out from: the tasks and the time. */
interface Counted<T> {
  value: T;
  all: readonly Task[];
  now: Date;
}

/**
 * `count(all, now)`, kept; after an edit of a few tasks brought up to date by `after` (from the
 * count before and the replaced tasks, at the count's own time) where it can be. `deps`: what the
 * count reads besides the tasks and the date.
 */
function useCount<T>(
  count: (all: readonly Task[], now: Date) => T,
  after: (value: T, replaced: Replacement[], now: Date) => T | null,
  deps: DependencyList,
): T {
  const { all, today } = useCountedTasks();
  const inputs = [all, today, ...deps];
  return useKeptUpdate<Counted<T>>(
    () => {
      const now = new Date();
      return { value: count(all, now), all, now };
    },
    (before, beforeInputs) => {
      if (!sameDepsBut(beforeInputs, inputs, 0)) return null;
      const replaced = replacedInValues(before.all, all);
      const value = replaced === null ? null : after(before.value, replaced, before.now);
      return value === null ? null : { value, all, now: before.now };
    },
    inputs,
  ).value;
}

/** The count of each built-in view by id. */
export function useViewCounts(): Record<string, number> {
  return useCount(
    (all, now) => builtInViewCounts(all, now),
    (counts, replaced, now) => countsAfter(counts, replaced, (tasks) => builtInViewCounts(tasks, now)),
    [],
  );
}

/**
 * The number the sidebar shows beside a view, for the list's header of that view: the same
 * count, so the two agree (see `countsInView`).
 */
export function useViewCount(view: ViewId): number {
  const lists = useUi((s) => s.lists);
  const savedSearches = useUi((s) => s.savedSearches);
  const one = (all: readonly Task[], now: Date) => ({ [view]: viewCount(view, all, now, { lists, savedSearches }) });
  return useCount(one, (counts, replaced, now) => countsAfter(counts, replaced, (tasks) => one(tasks, now)), [view, lists, savedSearches])[view] ?? 0;
}

/** The count of each task list by id. */
export function useListCounts(): Record<string, number> {
  const lists = useUi((s) => s.lists);
  const ids = (all: readonly Task[], now: Date) =>
    listCounts(
      lists.map((l) => l.id),
      all,
      now,
    );
  return useCount(ids, (counts, replaced, now) => countsAfter(counts, replaced, (tasks) => ids(tasks, now)), [lists]);
}

/** The count of each saved search by id. */
export function useSearchCounts(): Record<string, number> {
  const lists = useUi((s) => s.lists);
  const savedSearches = useUi((s) => s.savedSearches);
  const searches = (all: readonly Task[], now: Date) => {
    const counts: Record<string, number> = {};
    for (const s of savedSearches) counts[s.id] = viewCount(`search:${s.id}`, all, now, { lists, savedSearches });
    return counts;
  };
  return useCount(searches, (counts, replaced, now) => countsAfter(counts, replaced, (tasks) => searches(tasks, now)), [lists, savedSearches]);
}

/** Every tag with its count, in name order. */
export function useTagCounts(): { tag: string; count: number }[] {
  return useCount(
    (all, now) => tagCounts(all, now),
    (counts, replaced, now) => tagCountsAfter(counts, replaced, now),
    [],
  );
}

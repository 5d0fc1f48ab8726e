// The sidebar's numbers, recomputed when tasks, lists or saved searches change and when the date
// does. Each group of the sidebar counts its own: after a new snapshot each count is a step of its
// own in a render that yields to the page (a collection of thousands takes a while). While only the
// first screen's part of the data is in, there are none: no count rather than a wrong one.
import type { Task } from '@/bridge/records';
import { useKeptMemo } from '@/lib/use-kept-memo';
import { builtInViewCounts, listCounts, tagCounts, viewCount } from '@/logic/views';
import { useUi } from '@/store/ui-store';
import { useDrawnTasks } from '@/store/use-drawn-tasks';
import { taskValues } from '@/store/task-values';
import { useDayTick } from '@/task-list/use-day-tick';

const NONE: readonly Task[] = [];

/** Every task, as the sidebar counts them (as drawn: see use-drawn-tasks.ts); none before all are in. */
function useCountedTasks(): { all: readonly Task[]; today: string } {
  const tasks = useDrawnTasks();
  const today = useDayTick();
  const values = taskValues(tasks);
  const all = useUi((s) => s.firstPart) ? NONE : values;
  return { all, today };
}

/** The count of each built-in view by id. */
export function useViewCounts(): Record<string, number> {
  const { all, today } = useCountedTasks();
  return useKeptMemo(() => {
    void today;
    return builtInViewCounts(all, new Date());
  }, [all, today]);
}

/** The count of each task list by id. */
export function useListCounts(): Record<string, number> {
  const { all, today } = useCountedTasks();
  const lists = useUi((s) => s.lists);
  return useKeptMemo(() => {
    void today;
    return listCounts(
      lists.map((l) => l.id),
      all,
      new Date(),
    );
  }, [all, lists, today]);
}

/** The count of each saved search by id. */
export function useSearchCounts(): Record<string, number> {
  const { all, today } = useCountedTasks();
  const lists = useUi((s) => s.lists);
  const savedSearches = useUi((s) => s.savedSearches);
  return useKeptMemo(() => {
    void today;
    const now = new Date();
    const counts: Record<string, number> = {};
    for (const s of savedSearches) counts[s.id] = viewCount(`search:${s.id}`, all, now, { lists, savedSearches });
    return counts;
  }, [all, lists, savedSearches, today]);
}

/** Every tag with its count, in name order. */
export function useTagCounts(): { tag: string; count: number }[] {
  const { all, today } = useCountedTasks();
  return useKeptMemo(() => {
    void today;
    return tagCounts(all, new Date());
  }, [all, today]);
}

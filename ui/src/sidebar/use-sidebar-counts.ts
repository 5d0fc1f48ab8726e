// The sidebar's numbers, recomputed when tasks, lists or saved searches change and when the date does.
import { useDeferredValue } from 'react';
import { useKeptMemo } from '@/lib/use-kept-memo';
import { builtInViews, listCount, tagCounts, viewCount } from '@/logic/views';
import { useUi } from '@/store/ui-store';
import { useDayTick } from '@/task-list/use-day-tick';

export interface SidebarCounts {
  views: Record<string, number>;
  lists: Record<string, number>;
  searches: Record<string, number>;
  tags: { tag: string; count: number }[];
}

export function useSidebarCounts(): SidebarCounts {
  // Counted again in a render that yields to the page (as the task list is drawn).
  const tasks = useDeferredValue(useUi((s) => s.tasks));
  const lists = useUi((s) => s.lists);
  const savedSearches = useUi((s) => s.savedSearches);
  const today = useDayTick();
  return useKeptMemo(() => {
    void today;
    const all = Object.values(tasks);
    const now = new Date();
    const options = { lists, savedSearches };
    const views: Record<string, number> = {};
    for (const v of builtInViews) views[v.id] = viewCount(v.id, all, now, options);
    const listCounts: Record<string, number> = {};
    for (const l of lists) listCounts[l.id] = listCount(l.id, all, now);
    const searches: Record<string, number> = {};
    for (const s of savedSearches) searches[s.id] = viewCount(`search:${s.id}`, all, now, options);
    return { views, lists: listCounts, searches, tags: tagCounts(all, now) };
  }, [tasks, lists, savedSearches, today]);
}

// The window's own view state: the current view, selection, folding, sort modes, opening a task
// and the list a new task goes to.
import { readPref, writePref } from '@/lib/prefs';
import { searchContext } from '@/logic/search';
import { taskInView, viewPart, viewQuery, type ViewId } from '@/logic/views';
import type { SortMode } from '@/logic/sorting';
import type { StoreContext } from './context';
import type { UiActions } from './ui-state';

type ViewActions = Pick<
  UiActions,
  | 'setView'
  | 'select'
  | 'openDetail'
  | 'setSearch'
  | 'setShowCompleted'
  | 'setSidebarOpen'
  | 'toggleCollapsed'
  | 'sortFor'
  | 'setSort'
  | 'openTask'
  | 'defaultListId'
>;

export function viewActions(ctx: StoreContext): ViewActions {
  const { storage } = ctx.deps;

  const setShowCompleted = (showCompleted: boolean): void => {
    ctx.set({ showCompleted });
    writePref('show-completed', showCompleted, storage);
  };

  return {
    setSearch: (search) => ctx.set({ search }),
    setShowCompleted,

    setSidebarOpen(sidebarOpen: boolean) {
      ctx.set({ sidebarOpen });
      writePref('sidebar', sidebarOpen, storage);
    },

    setView(view: ViewId) {
      writePref('view', view, storage);
      ctx.set({ view, selectedId: null, detailOpen: false, drawerOpen: false, search: '' });
    },

    select(id: string | null) {
      ctx.set(id === null ? { selectedId: null, detailOpen: false } : { selectedId: id });
    },

    openDetail(id: string) {
      ctx.set({ selectedId: id, detailOpen: true });
    },

    toggleCollapsed(uid: string) {
      const collapsed = { ...ctx.get().collapsed };
      if (collapsed[uid]) delete collapsed[uid];
      else collapsed[uid] = true;
      ctx.set({ collapsed });
      writePref('collapsed', collapsed, storage);
    },

    sortFor(view: ViewId): SortMode {
      return ctx.get().sorts[view] ?? 'smart';
    },

    setSort(view: ViewId, mode: SortMode) {
      const sorts = { ...ctx.get().sorts, [view]: mode };
      ctx.set({ sorts });
      writePref('sorts', sorts, storage);
    },

    openTask(id: string) {
      const state = ctx.get();
      const task = state.tasks[id];
      if (!task) return;
      const now = new Date();
      const query = viewQuery(state.view, state.savedSearches);
      if (!taskInView(state.view, task, now, query, searchContext(state.lists, now))) {
        const view = `list:${task.listId}`;
        writePref('view', view, storage);
        ctx.set({ view, search: '' });
      }
      if (task.completed && !state.showCompleted) setShowCompleted(true);
      ctx.set({ selectedId: id, detailOpen: true, drawerOpen: false });
    },

    defaultListId(): string | null {
      const { lists, view } = ctx.get();
      const writable = lists.filter((l) => !l.readOnly);
      const isWritable = (id: unknown) => typeof id === 'string' && writable.some((l) => l.id === id);
      const viewList = viewPart(view, 'list:');
      if (isWritable(viewList)) return viewList;
      const stored = readPref<unknown>('default-list', null, storage);
      if (isWritable(stored)) return stored as string;
      return writable[0]?.id ?? null;
    },
  };
}

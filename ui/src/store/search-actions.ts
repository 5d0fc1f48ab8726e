// Saved searches (kept in local storage only) and renaming or removing a tag across all tasks.
import type { Task, TaskUpdate } from '@/bridge/records';
import { writePref } from '@/lib/prefs';
import { type SavedSearch, viewPart } from '@/logic/views';
import type { StoreContext } from './context';
import { renamedCategories, sameTag, tagNameOf, withoutTag } from './tags';
import type { UiActions } from './ui-state';
import { taskValues } from './task-values';

type SearchActions = Pick<UiActions, 'saveSearch' | 'updateSavedSearch' | 'deleteSavedSearch' | 'renameTag' | 'removeTag'>;

/** The trimmed name, or the trimmed query when the name is blank; the trimmed query. */
function namedSearch(name: string, query: string): { name: string; query: string } {
  const q = query.trim();
  return { name: name.trim() || q, query: q };
}

export function searchActions(ctx: StoreContext): SearchActions {
  const { storage, randomId } = ctx.deps;

  const storeSearches = (savedSearches: SavedSearch[]) => {
    ctx.set({ savedSearches });
    writePref('saved-searches', savedSearches, storage);
  };

  /** Tasks of writable lists that carry the tag in any letter case. */
  const carrying = (tag: string): Task[] => {
    const { lists, tasks } = ctx.get();
    const readOnly = new Set(lists.filter((l) => l.readOnly).map((l) => l.id));
    return taskValues(tasks).filter((t) => !readOnly.has(t.listId) && t.categories.some((c) => sameTag(c, tag)));
  };

  const isTagView = (tag: string): boolean => {
    const shown = viewPart(ctx.get().view, 'tag:');
    return shown !== null && sameTag(shown, tag);
  };

  return {
    saveSearch(name: string, query: string) {
      const id = randomId();
      storeSearches([...ctx.get().savedSearches, { id, ...namedSearch(name, query) }]);
      ctx.get().setView(`search:${id}`);
    },

    updateSavedSearch(id: string, name: string, query: string) {
      storeSearches(ctx.get().savedSearches.map((s) => (s.id === id ? { id, ...namedSearch(name, query) } : s)));
    },

    deleteSavedSearch(id: string) {
      storeSearches(ctx.get().savedSearches.filter((s) => s.id !== id));
      if (ctx.get().view === `search:${id}`) ctx.get().setView('today');
    },

    async renameTag(oldTag: string, newName: string) {
      const name = tagNameOf(newName);
      if (name === '' || name === oldTag) return;
      const updates: TaskUpdate[] = carrying(oldTag).map((t) => ({
        id: t.id,
        patch: { categories: renamedCategories(t.categories, oldTag, name) },
      }));
      const sent = ctx.get().updateTasks(updates);
      if (isTagView(oldTag)) ctx.get().setView(`tag:${name}`);
      await sent;
    },

    async removeTag(tag: string) {
      const updates: TaskUpdate[] = carrying(tag).map((t) => ({ id: t.id, patch: { categories: withoutTag(t.categories, tag) } }));
      const sent = ctx.get().updateTasks(updates);
      if (isTagView(tag)) ctx.get().setView('today');
      await sent;
    },
  };
}

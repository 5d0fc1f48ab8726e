// Creating, changing and deleting task lists.
import { type StoreContext, messageOf } from './context';
import { applyChanges } from './snapshot';
import { errorToast } from './toasts';
import type { UiActions } from './ui-state';

type ListActions = Pick<UiActions, 'createList' | 'updateList' | 'deleteList'>;

export function listActions(ctx: StoreContext): ListActions {
  const { api, toasts } = ctx.deps;
  return {
    async createList(name: string, color: string | null) {
      // The lists held before the request: the event of the new list may come first.
      const held = new Set(ctx.get().lists.map((l) => l.id));
      const changes = await api.createList(name, color);
      await applyChanges(ctx, changes);
      const created = changes.lists.find((l) => !held.has(l.id));
      if (created) ctx.get().setView(`list:${created.id}`);
    },

    async updateList(id: string, name: string | null, color: string | null) {
      await applyChanges(ctx, await api.updateList(id, name, color));
    },

    async deleteList(id: string) {
      try {
        await applyChanges(ctx, await api.deleteList(id));
        if (ctx.get().view === `list:${id}`) ctx.get().setView('today');
      } catch (error) {
        errorToast(toasts, messageOf(error));
      }
    },
  };
}

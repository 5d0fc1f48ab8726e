// Deleting with undo, and snoozing with undo: the actions whose toast offers "Undo".
import type { Task } from '@/bridge/records';
import { snoozeUntilLabel } from '@/logic/snooze';
import { type StoreContext, messageOf } from './context';
import { applyChanges, trackRequest } from './snapshot';
import { errorToast } from './toasts';
import type { UiActions } from './ui-state';
import { titleOf } from '@/logic/task-title';

export const DELETED_TOAST_MS = 6000;

/** The quoted title of one task, "N tasks" for several. */
export function deletionLabel(tasks: readonly Task[]): string {
  if (tasks.length === 1) return `“${titleOf(tasks[0])}”`;
  return `${tasks.length} tasks`;
}

/** A time as UTC text without milliseconds. */
export function utcSecondsText(time: Date): string {
  return time.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

type UndoActions = Pick<UiActions, 'deleteTasks' | 'undo' | 'snooze'>;

export function undoActions(ctx: StoreContext): UndoActions {
  const { api, toasts } = ctx.deps;

  const undo = async (): Promise<void> => {
    const last = ctx.get().lastUndo;
    if (!last) return;
    ctx.set({ lastUndo: null });
    await trackRequest(ctx, async () => {
      try {
        await applyChanges(ctx, await api.undoDelete(last.token));
        toasts.show('success', `Restored ${last.label}`);
      } catch (error) {
        errorToast(toasts, messageOf(error));
      }
    });
  };

  let deletions = 0;

  return {
    undo,

    async deleteTasks(ids: string[]) {
      const held = ctx.get().tasks;
      const known = ids.map((id) => held[id]).filter((t): t is Task => t !== undefined);
      if (known.length === 0) return;
      const label = deletionLabel(known);
      deletions += 1;
      const id = `deleted-${deletions}`;
      // The toast is up at once, before the answer brings the deletion's undo token: an Undo
      // clicked sooner waits for it, and undoes this deletion only while it is still the last.
      let settled: (token: number | null) => void = () => {};
      const token = new Promise<number | null>((resolve) => (settled = resolve));
      toasts.show('message', `Deleted ${label}`, {
        id,
        duration: DELETED_TOAST_MS,
        action: {
          label: 'Undo',
          onClick: () =>
            void token.then((mine) => {
              if (mine !== null && ctx.get().lastUndo?.token === mine) return undo();
            }),
        },
      });
      await trackRequest(ctx, async () => {
        try {
          const result = await api.deleteTasks(ids);
          await applyChanges(ctx, result.changes);
          ctx.set({ lastUndo: { token: result.token, label } });
          settled(result.token);
        } catch (error) {
          settled(null);
          // In the deletion's place: nothing was deleted, so there is nothing to undo.
          toasts.show('error', messageOf(error), { id });
        }
      });
    },

    async snooze(id: string, until: Date | null) {
      const task = ctx.get().tasks[id];
      if (!task) return;
      const previous = task.snoozedUntil;
      const text = until === null ? null : utcSecondsText(until);
      if (text !== null && ctx.get().selectedId === id) ctx.get().select(null);
      const done = await ctx.get().updateTask(id, { snoozedUntil: text });
      if (text === null || !done) return;
      toasts.show('message', `Snoozed ${snoozeUntilLabel(text, new Date()) ?? ''}`, {
        description: titleOf(task),
        // An explicit null: a key left out would change nothing.
        action: { label: 'Undo', onClick: () => void ctx.get().updateTask(id, { snoozedUntil: previous ?? null }) },
      });
    },
  };
}

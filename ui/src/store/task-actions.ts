// Task edits shown at once, until the revision of their answer is applied, and taken back when the
// native side refuses them (see shown-edits.ts); creating, moving and settling conflicts.
import type { NewTask, Resolution, Task, TaskPatch, TaskUpdate } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { type StoreContext, messageOf } from './context';
import { changeTitle, undoPatchOf } from './change-undo';
import { applyChanges, reachRevision, trackRequest } from './snapshot';
import { endEdits, nextRequest, showEdits } from './shown-edits';
import { errorToast } from './toasts';
import type { UiActions, UpdateOptions } from './ui-state';
import { taskValues } from './task-values';
import { titleOf } from '@/logic/task-title';

/**
 * How each key of a patch (the type generated from the native field list) shows before the answer:
 * as it is, by its own rule in applyPatchLocally, or not until the answer brings it. A key added to
 * the patch does not type-check here until it is placed.
 */
const PATCH_KEYS_SHOWN = {
  summary: 'as-is',
  description: 'own',
  status: 'own',
  priority: 'as-is',
  due: 'as-is',
  start: 'as-is',
  categories: 'as-is',
  parentUid: 'as-is',
  rrule: 'as-is',
  sortOrder: 'as-is',
  reminders: 'as-is',
  planned: 'waits',
  plannedMinutes: 'waits',
  snoozedUntil: 'waits',
} as const satisfies Record<keyof TaskPatch, 'as-is' | 'own' | 'waits'>;

/** Fields a patch sets locally as they are. */
const LOCAL_FIELDS = (Object.keys(PATCH_KEYS_SHOWN) as (keyof TaskPatch)[]).filter((key) => PATCH_KEYS_SHOWN[key] === 'as-is');

/**
 * The task as the patch will make it, marked pending. Completing or cancelling a repeating task is
 * not shown before the answer, which moves it to its next occurrence.
 */
export function applyPatchLocally(task: Task, patch: TaskPatch, now: Date): Task {
  const next: Task = { ...task, pending: true };
  const target = next as unknown as Record<string, unknown>;
  for (const field of LOCAL_FIELDS) {
    if (patch[field] !== undefined) target[field] = patch[field];
  }
  if (patch.description !== undefined) next.description = patch.description ?? '';
  const status = patch.status;
  if (status !== undefined && (!task.rrule || status === 'in-process' || status === 'needs-action')) {
    next.status = status;
    next.completed = status === 'completed' || status === 'cancelled';
    next.completedAt = next.completed ? now.toISOString() : null;
  }
  return next;
}

/** Shows `tasks` as the edits of a new request; answers the request. */
function showEdited(ctx: StoreContext, tasks: readonly Task[]): number {
  const request = nextRequest();
  ctx.set((s) => showEdits(s, tasks, request));
  return request;
}

/** The request's answer named `revision`: its edits end once the page holds it (read if it must be). */
function answered(ctx: StoreContext, request: number, revision: number): Promise<void> {
  ctx.set((s) => endEdits(s, request, revision));
  return reachRevision(ctx, revision);
}

/** The request was refused: its edits end at once, the stored records shown again. */
function refused(ctx: StoreContext, request: number): void {
  ctx.set((s) => endEdits(s, request, null));
}

type TaskActions = Pick<
  UiActions,
  'createTask' | 'updateTask' | 'updateTasks' | 'toggleComplete' | 'resolveConflict' | 'moveTask'
>;

export function taskActions(ctx: StoreContext): TaskActions {
  const { api, toasts } = ctx.deps;

  const updateTask = async (id: string, patch: TaskPatch, options?: UpdateOptions): Promise<boolean> => {
    const before = ctx.get().tasks[id];
    if (!before) return false;
    const request = showEdited(ctx, [applyPatchLocally(before, patch, new Date())]);
    return trackRequest(ctx, async () => {
      try {
        const result = await api.updateTask(id, patch);
        await answered(ctx, request, result.revision);
        let title: string | null = options?.announce ? changeTitle(patch, new Date()) : null;
        if (result.advancedTo) {
          const due = parseDue(result.advancedTo);
          const label = due ? dueLabel(due, new Date()) : result.advancedTo;
          title = `Repeats — next due ${label}`;
          if (!options?.announce) toasts.show('success', title);
        }
        if (options?.announce && title !== null) {
          // Told as a snooze is: the task's title, and "Undo" sends back what the change replaced.
          const undo = undoPatchOf(before, patch, result.advancedTo !== null);
          toasts.show('message', title, {
            description: titleOf(before),
            action: { label: 'Undo', onClick: () => void ctx.get().updateTask(id, undo) },
          });
        }
        return true;
      } catch (error) {
        refused(ctx, request);
        errorToast(toasts, messageOf(error));
        return false;
      }
    });
  };

  return {
    updateTask,

    async createTask(listId: string, task: NewTask) {
      return trackRequest(ctx, async () => {
        try {
          const result = await api.createTask(listId, task);
          await reachRevision(ctx, result.revision);
          return result.task;
        } catch (error) {
          errorToast(toasts, messageOf(error));
          return null;
        }
      });
    },

    async updateTasks(updates: TaskUpdate[]) {
      if (updates.length === 0) return;
      const held = ctx.get().tasks;
      const shown = new Map<string, Task>();
      const now = new Date();
      for (const { id, patch } of updates) {
        const task = shown.get(id) ?? held[id];
        if (task) shown.set(id, applyPatchLocally(task, patch, now));
      }
      const request = showEdited(ctx, [...shown.values()]);
      await trackRequest(ctx, async () => {
        try {
          const changes = await api.updateTasks(updates);
          await applyChanges(ctx, changes);
          await answered(ctx, request, changes.to);
        } catch (error) {
          refused(ctx, request);
          errorToast(toasts, messageOf(error));
        }
      });
    },

    async toggleComplete(id: string, options?: UpdateOptions) {
      const task = ctx.get().tasks[id];
      if (!task) return false;
      return updateTask(id, { status: task.completed ? 'needs-action' : 'completed' }, options);
    },

    async resolveConflict(id: string, resolution: Resolution) {
      await trackRequest(ctx, async () => {
        try {
          await applyChanges(ctx, await api.resolveConflict(id, resolution));
        } catch (error) {
          errorToast(toasts, messageOf(error));
        }
      });
    },

    async moveTask(id: string, listId: string) {
      const uid = ctx.get().tasks[id]?.uid;
      // Taken before the request: its changes, which drop the old id, come before its answer.
      const wasSelected = ctx.get().selectedId === id;
      await trackRequest(ctx, async () => {
        try {
          const changes = await api.moveTask(id, listId);
          await applyChanges(ctx, changes);
          if (wasSelected && uid !== undefined) {
            const moved = taskValues(ctx.get().tasks).find((t) => t.uid === uid && t.listId === listId);
            if (moved && ctx.get().tasks[moved.id]) ctx.set({ selectedId: moved.id });
          }
        } catch (error) {
          errorToast(toasts, messageOf(error));
        }
      });
    },
  };
}

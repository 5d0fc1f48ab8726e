// Task edits shown at once and taken back when the native side refuses them; creating, moving and
// settling conflicts.
import type { NewTask, Resolution, Task, TaskPatch, TaskUpdate } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { type StoreContext, messageOf } from './context';
import { changeTitle, undoPatchOf } from './change-undo';
import { applyChanges, trackRequest } from './snapshot';
import { TaskMapDraft, withTask } from './task-map';
import { isShownAhead, markShownAhead } from './task-equality';
import { errorToast } from './toasts';
import type { UiActions, UpdateOptions } from './ui-state';
import { taskValues } from './task-values';
import { titleOf } from '@/logic/task-title';

/** Fields a patch sets locally as they are; `planned`, `plannedMinutes` and `snoozedUntil` wait for the answer. */
const LOCAL_FIELDS = ['summary', 'priority', 'due', 'start', 'categories', 'parentUid', 'rrule', 'sortOrder', 'reminders'] as const;

/**
 * The task as the patch will make it, marked pending. Completing or cancelling a repeating task is
 * not shown before the answer, which moves it to its next occurrence.
 */
export function applyPatchLocally(task: Task, patch: TaskPatch, now: Date): Task {
  const next: Task = markShownAhead({ ...task, pending: true });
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

/**
 * Puts a command's task in place. The revision stays: the changes before the answer's may not have
 * come yet; until they have, the task is marked as held at the answer's revision.
 */
export function mergeTaskResult(ctx: StoreContext, task: Task, revision: number): void {
  ctx.set((s) => ({
    tasks: withTask(s.tasks, task),
    tasksFromEvent: false,
    ahead: revision > s.revision ? { ...s.ahead, [task.id]: Math.max(s.ahead[task.id] ?? 0, revision) } : s.ahead,
  }));
}

function replaceTask(ctx: StoreContext, task: Task): void {
  ctx.set((s) => ({ tasks: withTask(s.tasks, task), tasksFromEvent: false }));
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
    replaceTask(ctx, applyPatchLocally(before, patch, new Date()));
    return trackRequest(ctx, async () => {
      try {
        const result = await api.updateTask(id, patch);
        mergeTaskResult(ctx, result.task, result.revision);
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
        // The very object held before; a task that a command answer removed meanwhile stays gone.
        if (ctx.get().tasks[id]) replaceTask(ctx, before);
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
          mergeTaskResult(ctx, result.task, result.revision);
          return result.task;
        } catch (error) {
          errorToast(toasts, messageOf(error));
          return null;
        }
      });
    },

    async updateTasks(updates: TaskUpdate[]) {
      if (updates.length === 0) return;
      const saved = ctx.get().tasks;
      const draft = new TaskMapDraft(saved);
      const shown = new Map<string, Task>();
      const now = new Date();
      for (const { id, patch } of updates) {
        const task = shown.get(id) ?? saved[id];
        if (!task) continue;
        const next = applyPatchLocally(task, patch, now);
        shown.set(id, next);
        draft.set(next);
      }
      const tasks = draft.finish();
      ctx.set({ tasks, tasksFromEvent: false });
      await trackRequest(ctx, async () => {
        try {
          await applyChanges(ctx, await api.updateTasks(updates), true);
          // A task the store left as it was comes in no changes: its edit shown here is taken back
          // (any record of it that came since would have replaced the edit).
          const held = ctx.get().tasks;
          const unchanged = updates.filter(({ id }) => held[id] !== undefined && held[id] === tasks[id] && isShownAhead(held[id]) && saved[id] !== undefined);
          if (unchanged.length > 0) {
            const next = { ...held };
            for (const { id } of unchanged) next[id] = saved[id]!;
            ctx.set({ tasks: next, tasksFromEvent: false });
          }
        } catch (error) {
          ctx.set({ tasks: saved, tasksFromEvent: false });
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
          await applyChanges(ctx, await api.resolveConflict(id, resolution), true);
        } catch (error) {
          errorToast(toasts, messageOf(error));
        }
      });
    },

    async moveTask(id: string, listId: string) {
      const uid = ctx.get().tasks[id]?.uid;
      await trackRequest(ctx, async () => {
        try {
          const changes = await api.moveTask(id, listId);
          const wasSelected = ctx.get().selectedId === id;
          await applyChanges(ctx, changes, true);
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

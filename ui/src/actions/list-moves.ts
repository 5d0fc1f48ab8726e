// What the task list's actions do to the selection and the selected task: step and jump the
// selection, move the task within its list (only in a writable list), delete it; and how a move's
// plan (a key's or a drop's) is carried out on the store.
import type { Task } from '@/bridge/records';
import { frameMoves, pageFrame } from '@/keyboard/frame-moves';
import { showToast } from '@/lib/toast';
import { applyReorder, moveByKeyboard, type MoveDirection, type ReorderPlan } from '@/logic/keyboard-moves';
import type { ViewSection } from '@/logic/sections';
import { selectionAfterDelete, stepSelection } from '@/logic/selection';
import { viewPart } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { taskValues } from '@/store/task-values';
import type { ActionPress } from './action';

/** The selected task, or null. */
export function selectedTask(): Task | null {
  const state = uiStore.getState();
  return (state.selectedId !== null && state.tasks[state.selectedId]) || null;
}

function rowIds(sections: readonly ViewSection[]): string[] {
  return sections.flatMap((s) => s.rows.map((r) => r.task.id));
}

/** Deletes the selected task, then selects the row below it (or above), unless that goes with it. */
export async function deleteSelected(sections: readonly ViewSection[]): Promise<void> {
  const task = selectedTask();
  if (!task) return;
  const state = uiStore.getState();
  const next = selectionAfterDelete(
    sections.flatMap((s) => s.rows),
    task,
    taskValues(state.tasks),
  );
  await state.deleteTasks([task.id]);
  const after = uiStore.getState();
  if (after.tasks[task.id]) return;
  if (after.selectedId === null || after.selectedId === task.id) after.select(next !== null && after.tasks[next] ? next : null);
}

/** Carries out a move's plan on the store: its view's order and collapsed rows, a toast, the updates. */
export function applyReorderPlan(plan: ReorderPlan): void {
  const state = uiStore.getState();
  void applyReorder(plan, {
    view: state.view,
    sort: state.sortFor(state.view),
    collapsed: state.collapsed,
    toggleCollapsed: state.toggleCollapsed,
    setSort: state.setSort,
    toast: (title, description) => showToast('message', title, { description }),
    updateTasks: state.updateTasks,
  });
}

/** Moves the selected task of a list view's open section, when its list is writable. */
export function moveSelected(direction: MoveDirection, sections: readonly ViewSection[]): void {
  const task = selectedTask();
  const state = uiStore.getState();
  const listId = viewPart(state.view, 'list:');
  if (!task || listId === null) return;
  if (state.lists.find((l) => l.id === task.listId)?.readOnly !== false) return;
  const open = sections.find((s) => s.id === 'open');
  if (!open) return;
  const plan = moveByKeyboard(task, direction, open.rows, taskValues(state.tasks));
  if (plan) applyReorderPlan(plan);
}

/** The selection's moves by key, at most one a frame for a held key. */
const selectionMoves = frameMoves(
  () => uiStore.getState().selectedId,
  (id: string | null) => uiStore.getState().select(id),
  pageFrame,
);

export function selectStep(sections: readonly ViewSection[], step: 1 | -1, press?: ActionPress): void {
  selectionMoves.move((from) => stepSelection(rowIds(sections), from, step), press?.repeat ?? false);
}

/** Moves the selection to the row `pick` gives, through the same frame gate as the other moves. */
export function selectBy(pick: (from: string | null) => string | null, press?: ActionPress): void {
  selectionMoves.move(pick, press?.repeat ?? false);
}

export function selectEnd(sections: readonly ViewSection[], end: 'first' | 'last', press?: ActionPress): void {
  selectionMoves.move(() => {
    const ids = rowIds(sections);
    return (end === 'first' ? ids[0] : ids[ids.length - 1]) ?? null;
  }, press?.repeat ?? false);
}

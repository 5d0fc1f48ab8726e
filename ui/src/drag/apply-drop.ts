// Carrying out a drop: on a row through the reorder rules, on a sidebar entry through the store.
import { applyReorderPlan } from '@/actions/list-moves';
import type { SectionRow } from '@/logic/rows';
import { uiStore } from '@/store/ui-store';
import { type DropTarget, dropOnRow, dropOnSidebar } from './drop-rules';
import { taskValues } from '@/store/task-values';

export function dropTaskOnRow(draggedId: string, target: Extract<DropTarget, { kind: 'row' }>, rows: readonly SectionRow[]): void {
  const state = uiStore.getState();
  const dragged = state.tasks[draggedId];
  const row = rows.find((r) => r.task.id === target.id);
  if (!dragged || !row) return;
  const plan = dropOnRow(dragged, row, target.pos, rows, taskValues(state.tasks), state.collapsed);
  if (plan) applyReorderPlan(plan);
}

export function dropTaskOnSidebar(draggedId: string, target: Exclude<DropTarget, { kind: 'row' }>): void {
  const state = uiStore.getState();
  const task = state.tasks[draggedId];
  if (!task) return;
  const action = dropOnSidebar(task, target, new Date());
  if (action?.kind === 'edit') void state.updateTask(task.id, action.patch);
  else if (action?.kind === 'move') void state.moveTask(task.id, action.listId);
}

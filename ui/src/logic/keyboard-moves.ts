// Moving the selected task with the keyboard (up, down, into the sibling above, out of its parent)
// and carrying out such a move: expand the new parent, switch to manual order when the move is a
// reorder, and send the fewest order updates in one request.
import type { Task, TaskUpdate } from '@/bridge/records';
import { reorderUpdates } from './reorder';
import type { SectionRow } from './rows';
import type { SortMode } from './sorting';
import { openChildren, parentRow, siblingsOfRow } from './task-tree';

export type MoveDirection = 'up' | 'down' | 'in' | 'out';

/** Where a task goes: among `siblings` (as shown) at `index` (counted without it), under `newParent`. */
export interface ReorderPlan {
  moved: Task;
  siblings: Task[];
  index: number;
  newParent: string | null;
  /** The move changes the order the user sees (not only the nesting). */
  reorder: boolean;
}

/**
 * The plan for a keyboard move of a task shown in the rows of a list view's open section, or null
 * when the move does nothing (the first sibling going up, a top-level task going out, ...).
 */
export function moveByKeyboard(
  task: Task,
  direction: MoveDirection,
  rows: readonly SectionRow[],
  allTasks: readonly Task[],
): ReorderPlan | null {
  const row = rows.find((r) => r.task.id === task.id);
  if (!row) return null;
  const siblings = siblingsOfRow(row, rows);
  const at = siblings.findIndex((t) => t.id === task.id);
  const parent = task.parentUid ?? null;
  switch (direction) {
    case 'up':
      return at > 0 ? { moved: task, siblings, index: at - 1, newParent: parent, reorder: true } : null;
    case 'down':
      return at < siblings.length - 1 ? { moved: task, siblings, index: at + 1, newParent: parent, reorder: true } : null;
    case 'in': {
      const above = siblings[at - 1];
      if (!above) return null;
      const children = openChildren(above, allTasks).filter((t) => t.id !== task.id);
      return { moved: task, siblings: children, index: children.length, newParent: above.uid, reorder: false };
    }
    case 'out': {
      const up = row.depth > 0 ? parentRow(row, rows) : null;
      if (!up) return null;
      const level = siblingsOfRow(up, rows).filter((t) => t.id !== task.id);
      const index = level.findIndex((t) => t.id === up.task.id) + 1;
      const grandparent = up.depth === 0 ? null : (up.task.parentUid ?? null);
      return { moved: task, siblings: level, index, newParent: grandparent, reorder: true };
    }
  }
}

/** What carrying out a plan needs of the store and the page. */
export interface ReorderDeps {
  view: string;
  sort: SortMode;
  collapsed: Readonly<Record<string, boolean>>;
  toggleCollapsed(uid: string): void;
  setSort(view: string, mode: SortMode): void;
  toast(title: string, description: string): void;
  updateTasks(updates: TaskUpdate[]): Promise<void>;
}

/**
 * Carries out a plan: a collapsed new parent is expanded; a reorder in a view not sorted manually
 * switches the view to manual order and says so; then the order updates go out in one request.
 */
export async function applyReorder(plan: ReorderPlan, deps: ReorderDeps): Promise<void> {
  if (plan.newParent !== null && deps.collapsed[plan.newParent]) deps.toggleCollapsed(plan.newParent);
  if (plan.reorder && deps.sort !== 'manual') {
    deps.setSort(deps.view, 'manual');
    deps.toast('Sorted manually', 'Change the order any time with the sort button.');
  }
  const updates = reorderUpdates(plan.siblings, plan.moved, plan.index, plan.newParent);
  if (updates.length > 0) await deps.updateTasks(updates);
}

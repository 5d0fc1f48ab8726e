// Where a dragged task lands: the band of a row the pointer is over, and the move a drop on a row
// or on a sidebar entry makes (pure, so both are tested without a browser).
import { format, startOfDay } from 'date-fns';
import type { Task, TaskPatch } from '@/bridge/records';
import { dayText, dueTextOf, parseDue } from '@/lib/due-dates';
import type { ReorderPlan } from '@/logic/keyboard-moves';
import type { SectionRow } from '@/logic/rows';
import { isDescendant, openChildren, siblingsOfRow } from '@/logic/task-tree';

export type DropPosition = 'before' | 'inside' | 'after';

export type DropTarget =
  | { kind: 'row'; id: string; pos: DropPosition }
  | { kind: 'view'; id: 'today' | 'important' }
  | { kind: 'list'; id: string }
  | { kind: 'tag'; tag: string };

/** The band of a row the pointer is in: the top 28 % is "before", the bottom 28 % "after", the rest "inside". */
export function rowDropPosition(offsetY: number, height: number): DropPosition {
  const share = height > 0 ? offsetY / height : 0.5;
  if (share < 0.28) return 'before';
  if (share > 0.72) return 'after';
  return 'inside';
}

/**
 * The move for dropping `dragged` on the row of `target` at `pos`, among the rows of a list view's
 * open section; null for the same task, another list, or a target inside the dragged task's tree.
 */
export function dropOnRow(
  dragged: Task,
  target: SectionRow,
  pos: DropPosition,
  rows: readonly SectionRow[],
  allTasks: readonly Task[],
  collapsed: Readonly<Record<string, boolean>>,
): ReorderPlan | null {
  const goal = target.task;
  if (goal.id === dragged.id || goal.listId !== dragged.listId) return null;
  if (isDescendant(goal, dragged, allTasks)) return null;
  const expanded = target.hasVisibleChildren && !collapsed[goal.uid];
  if (pos === 'inside') {
    const siblings = openChildren(goal, allTasks).filter((t) => t.id !== dragged.id);
    return { moved: dragged, siblings, index: siblings.length, newParent: goal.uid, reorder: false };
  }
  if (pos === 'after' && expanded) {
    const siblings = rows
      .filter((r) => r.task.listId === goal.listId && r.task.parentUid === goal.uid && r.task.id !== dragged.id)
      .map((r) => r.task);
    return { moved: dragged, siblings, index: 0, newParent: goal.uid, reorder: true };
  }
  const siblings = siblingsOfRow(target, rows).filter((t) => t.id !== dragged.id);
  const at = siblings.findIndex((t) => t.id === goal.id);
  return {
    moved: dragged,
    siblings,
    index: at + (pos === 'after' ? 1 : 0),
    newParent: target.depth === 0 ? null : (goal.parentUid ?? null),
    reorder: true,
  };
}

/** The row the empty area under the rows stands for: the last top-level row, unless it is the dragged one or shows children. */
export function emptyAreaTarget(rows: readonly SectionRow[], draggedId: string): DropTarget | null {
  const last = rows.filter((r) => r.depth === 0).at(-1);
  if (!last || last.task.id === draggedId || last.hasVisibleChildren) return null;
  return { kind: 'row', id: last.task.id, pos: 'after' };
}

export type SidebarDrop = { kind: 'edit'; patch: TaskPatch } | { kind: 'move'; listId: string };

/**
 * What dropping a task on a sidebar entry does: Today keeps a timed due's local time of day on
 * today's date (a whole day stays a whole day), Important sets priority 1, a tag is added unless
 * present in any letter case, a list takes the task unless it holds it already.
 */
export function dropOnSidebar(task: Task, target: Exclude<DropTarget, { kind: 'row' }>, now: Date): SidebarDrop | null {
  switch (target.kind) {
    case 'view': {
      if (target.id === 'important') return { kind: 'edit', patch: { priority: 1 } };
      const due = parseDue(task.due);
      const today = startOfDay(now);
      return { kind: 'edit', patch: { due: due?.hasTime ? dueTextOf(today, format(due.date, 'HH:mm')) : dayText(today) } };
    }
    case 'tag': {
      const lower = target.tag.toLowerCase();
      if (task.categories.some((c) => c.toLowerCase() === lower)) return null;
      return { kind: 'edit', patch: { categories: [...task.categories, target.tag] } };
    }
    case 'list':
      return task.listId === target.id ? null : { kind: 'move', listId: target.id };
  }
}

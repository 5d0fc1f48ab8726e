// Parents and siblings in the rows of a list view, as reordering and nesting see them.
import type { Task } from '@/bridge/records';
import type { SectionRow } from './rows';
import { sortComparator } from './sorting';

/** How far a parent chain is followed; chains written by other clients may loop. */
const MAX_STEPS = 100;

/** Whether `task` descends from `ancestor`: walking up through `parentUid` within the list, at most 100 steps. */
export function isDescendant(task: Task, ancestor: Task, allTasks: readonly Task[]): boolean {
  if (task.listId !== ancestor.listId) return false;
  const byUid = new Map<string, Task>();
  for (const t of allTasks) if (t.listId === task.listId && !byUid.has(t.uid)) byUid.set(t.uid, t);
  let parent = task.parentUid;
  for (let step = 0; step < MAX_STEPS && parent; step += 1) {
    if (parent === ancestor.uid) return true;
    parent = byUid.get(parent)?.parentUid ?? null;
  }
  return false;
}

/** The open children of a task (same list, its uid as parent), in manual order. */
export function openChildren(parent: Task, allTasks: readonly Task[]): Task[] {
  return allTasks
    .filter((t) => !t.completed && t.listId === parent.listId && t.parentUid === parent.uid && t.id !== parent.id)
    .sort(sortComparator('manual'));
}

/** The rows of the row's level: every top-level row at depth 0, else the rows with its parent and list. */
export function siblingsOfRow(row: SectionRow, rows: readonly SectionRow[]): Task[] {
  if (row.depth === 0) return rows.filter((r) => r.depth === 0).map((r) => r.task);
  return rows
    .filter((r) => r.depth > 0 && r.task.listId === row.task.listId && r.task.parentUid === row.task.parentUid)
    .map((r) => r.task);
}

/** The row that shows the task's parent, if one does. */
export function parentRow(row: SectionRow, rows: readonly SectionRow[]): SectionRow | null {
  const { parentUid, listId } = row.task;
  if (!parentUid) return null;
  return rows.find((r) => r.task.uid === parentUid && r.task.listId === listId) ?? null;
}

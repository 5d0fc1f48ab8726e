// Moving the selection over the rows of a view, and which row is selected after a delete.
import type { Task } from '@/bridge/records';
import type { SectionRow } from './rows';
import { isDescendant } from './task-tree';

/**
 * The row one step from the selection over all rows (`step` 1 = next, -1 = previous), clamped at the
 * ends. Without a selection (or one no row shows), next is the first row and previous the last.
 */
export function stepSelection(rowIds: readonly string[], selectedId: string | null, step: 1 | -1): string | null {
  if (rowIds.length === 0) return null;
  const at = selectedId === null ? -1 : rowIds.indexOf(selectedId);
  if (at < 0) return step === 1 ? rowIds[0]! : rowIds[rowIds.length - 1]!;
  return rowIds[Math.min(Math.max(at + step, 0), rowIds.length - 1)]!;
}

/**
 * The row to select once the task is deleted: the row below it, or the row above when it was the
 * last; nothing when that row is a subtask of the deleted task (it goes with it), or when the task
 * is not among the rows.
 */
export function selectionAfterDelete(rows: readonly SectionRow[], deleted: Task, allTasks: readonly Task[]): string | null {
  const at = rows.findIndex((r) => r.task.id === deleted.id);
  if (at < 0) return null;
  const next = rows[at + 1] ?? rows[at - 1];
  if (!next) return null;
  return isDescendant(next.task, deleted, allTasks) ? null : next.task.id;
}

/**
 * The row a page away from the selection (`rows` rows, forward or back), clamped at the ends;
 * without a selection (or one no row shows), forward is the first row and back the last.
 */
export function pageSelection(rowIds: readonly string[], selectedId: string | null, rows: number, forward: boolean): string | null {
  if (rowIds.length === 0) return null;
  const at = selectedId === null ? -1 : rowIds.indexOf(selectedId);
  if (at < 0) return forward ? rowIds[0]! : rowIds[rowIds.length - 1]!;
  const step = Math.max(1, Math.floor(rows));
  return rowIds[Math.min(Math.max(at + (forward ? step : -step), 0), rowIds.length - 1)]!;
}

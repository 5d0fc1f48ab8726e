// Right and Left on a row of nested subtasks, as in a tree: Right opens a folded parent, or on an
// open one goes to its first subtask; Left folds an open parent, or on a subtask goes to its parent.
import type { SectionRow } from './rows';
import { parentRow } from './task-tree';

export type TreeKeyMove = { kind: 'expand' | 'collapse'; uid: string } | { kind: 'select'; id: string } | null;

/** Whether the row is a parent that can be folded or unfolded (the row draws its toggle). */
export function isExpandable(row: SectionRow, collapsed: boolean): boolean {
  return row.hasVisibleChildren || (collapsed && row.childCount > 0);
}

/**
 * What Right (`forward`) or Left does on the selected row of a section's rows; null when it does
 * nothing (a row without subtasks and at the top level, no selection).
 */
export function treeKeyMove(rows: readonly SectionRow[], selectedId: string | null, forward: boolean, collapsed: Readonly<Record<string, true>>): TreeKeyMove {
  const at = selectedId === null ? -1 : rows.findIndex((r) => r.task.id === selectedId);
  if (at < 0) return null;
  const row = rows[at]!;
  const folded = collapsed[row.task.uid] === true;
  const expandable = isExpandable(row, folded);
  if (forward) {
    if (!expandable) return null;
    if (folded) return { kind: 'expand', uid: row.task.uid };
    const next = rows[at + 1];
    return next && next.depth > row.depth ? { kind: 'select', id: next.task.id } : null;
  }
  if (expandable && !folded) return { kind: 'collapse', uid: row.task.uid };
  const parent = row.depth > 0 ? parentRow(row, rows) : null;
  return parent ? { kind: 'select', id: parent.task.id } : null;
}

// The tasks as the user sees them while conflicts wait.
import type { ConflictView, Task } from '@/bridge/records';
import { tasksLookEqual } from './task-equality';
import type { TaskMapDraft } from './task-map';

/**
 * A task that stands in a conflict between two texts shows the user's side (the conflict's `mine`,
 * where an edit made meanwhile goes), so that what the user wrote does not vanish from the list and
 * the pane; the row carries the conflict mark, and the dialog shows the server's side beside it.
 * The held object stays where it looks the same; a task `skip` names (one shown as edited here) is
 * left as the draft has it. Once the conflict is settled the store delivers the
 * task again, which puts its own text back.
 */
export function showUsersSides(
  draft: TaskMapDraft,
  held: Readonly<Record<string, Task>>,
  conflicts: readonly ConflictView[],
  skip: (id: string) => boolean = () => false,
): void {
  for (const { id, mine, theirs } of conflicts) {
    if (!mine || !theirs || skip(id)) continue;
    const current = draft.get(id);
    if (current === undefined || tasksLookEqual(current, mine)) continue;
    const kept = held[id];
    draft.set(kept !== undefined && tasksLookEqual(kept, mine) ? kept : mine);
  }
}

/** What shows for the store's `record` (null: none): the user's side where it stands in a conflict of two texts. */
export function usersSideOf(record: Task | null, conflicts: readonly ConflictView[]): Task | null {
  if (record === null) return null;
  const conflict = conflicts.find((c) => c.id === record.id);
  return conflict?.mine && conflict.theirs ? conflict.mine : record;
}

// Placing a task by drag and drop: the fewest `sortOrder` updates that give the new order.
import type { TaskUpdate, TaskPatch, Task } from '@/bridge/records';
import { manualRank } from './sorting';

const STEP = 1024;

/**
 * Updates for moving a task among its siblings (as displayed, top to bottom) to `index` among the
 * siblings without it, under `newParent` (null = top level). One new rank when the neighbours'
 * ranks increase and leave a gap; otherwise the whole level is renumbered in steps of 1024.
 */
export function reorderUpdates(
  siblings: readonly Task[],
  moved: Task,
  index: number,
  newParent: string | null,
): TaskUpdate[] {
  const rest = siblings.filter((t) => t.id !== moved.id);
  const at = Math.min(Math.max(0, Math.trunc(index)), rest.length);
  const order = [...rest.slice(0, at), moved, ...rest.slice(at)];
  const parentChanges = (moved.parentUid ?? null) !== newParent;
  const ranks = rest.map(manualRank);
  const increasing = ranks.every((r, i) => i === 0 || ranks[i - 1] < r);

  let rank: number | null = null;
  if (increasing) {
    const up = at > 0 ? ranks[at - 1] : null;
    const down = at < ranks.length ? ranks[at] : null;
    if (up === null && down === null) rank = manualRank(moved);
    else if (up === null) rank = down! - STEP;
    else if (down === null) rank = up + STEP;
    else if (down - up >= 2) rank = Math.floor((up + down) / 2);
  }

  if (rank !== null) {
    const patch: TaskPatch = {};
    if (parentChanges) patch.parentUid = newParent;
    if (rank !== moved.sortOrder) patch.sortOrder = rank;
    return Object.keys(patch).length > 0 ? [{ id: moved.id, patch }] : [];
  }

  const base = Math.min(0, ...order.map(manualRank));
  const updates: TaskUpdate[] = [];
  order.forEach((task, n) => {
    const value = base + (n + 1) * STEP;
    const patch: TaskPatch = {};
    if (task === moved && parentChanges) patch.parentUid = newParent;
    if (value !== task.sortOrder) patch.sortOrder = value;
    if (Object.keys(patch).length > 0) updates.push({ id: task.id, patch });
  });
  return updates;
}

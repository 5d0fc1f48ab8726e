// Applying snapshots and tracking requests: which state wins while answers and events arrive in
// any order.
//
// Trap: answers of concurrent commands arrive in the order their bodies finish, so a command's
// snapshot can be older than what the store already holds. No apply, forced or not, ever lowers
// `revision`: a snapshot older than the held revision is skipped.
import type { ConflictView, Snapshot, TaskList } from '@/bridge/records';
import type { StoreContext } from './context';
import { keepUnchangedTasks } from './task-equality';

const NO_ORDER = 1_000_000_000;
const nameCollator = new Intl.Collator();

/** Lists by `order` ascending (none counts as 1,000,000,000), ties by name in locale order. */
export function sortLists(lists: readonly TaskList[]): TaskList[] {
  return [...lists].sort((a, b) => (a.order ?? NO_ORDER) - (b.order ?? NO_ORDER) || nameCollator.compare(a.name, b.name));
}

/** The title of the toast about new conflicts. */
export function conflictToastTitle(fresh: readonly ConflictView[]): string {
  const first = fresh[0];
  const summary = (first?.mine ?? first?.theirs)?.summary ?? '';
  if (fresh.length === 1 && summary !== '') return `“${summary}” was changed on two devices`;
  return 'Tasks were changed on two devices';
}

/**
 * `next` itself, or `held` where it has the same JSON text: screens that compare by identity then
 * see no change (a snapshot repeats the lists, the account and the conflicts each time).
 */
function keepWhenSame<T>(held: T, next: T): T {
  return held === next || JSON.stringify(held) === JSON.stringify(next) ? held : next;
}

export function applySnapshot(ctx: StoreContext, snapshot: Snapshot, force = false): void {
  const state = ctx.get();
  if (snapshot.revision < state.revision) return;
  if (!force && state.inflight > 0) {
    ctx.set({ queued: snapshot });
    return;
  }
  const tasks = keepUnchangedTasks(state.tasks, snapshot.tasks);
  const selectedId = state.selectedId !== null && tasks[state.selectedId] !== undefined ? state.selectedId : null;
  const conflicts = keepWhenSame(state.conflicts, snapshot.conflicts ?? []);
  const heldIds = new Set(state.conflicts.map((c) => c.id));
  const fresh = conflicts.filter((c) => !heldIds.has(c.id));
  if (fresh.length > 0 && state.ready) {
    ctx.deps.toasts.show('warning', conflictToastTitle(fresh), {
      description: 'Choose which version to keep.',
      action: { label: 'Choose', onClick: () => ctx.set({ conflictsOpen: true }) },
    });
  }
  ctx.set({
    conflicts,
    conflictsOpen: state.conflictsOpen && conflicts.length > 0,
    revision: snapshot.revision,
    account: keepWhenSame(state.account, snapshot.account),
    lists: keepWhenSame(state.lists, sortLists(snapshot.lists)),
    tasks,
    tasksFromEvent: !force,
    lastSync: snapshot.lastSync,
    selectedId,
    detailOpen: state.detailOpen && selectedId !== null,
  });
}

/**
 * Runs a command as a tracked request: while any is under way, event snapshots wait in `queued`;
 * when the last one ends the queued snapshot is applied unforced (so still dropped when older).
 * `run` folds its answer into the store itself, before the queue is looked at.
 */
export async function trackRequest<T>(ctx: StoreContext, run: () => Promise<T>): Promise<T> {
  ctx.set((s) => ({ inflight: s.inflight + 1 }));
  try {
    return await run();
  } finally {
    const inflight = ctx.get().inflight - 1;
    const queued = inflight === 0 ? ctx.get().queued : null;
    ctx.set(queued ? { inflight, queued: null } : { inflight });
    if (queued) applySnapshot(ctx, queued, false);
  }
}

// Applying what the native side sends (whole snapshots, and changes since a revision) and tracking
// requests: which state wins while answers and events arrive in any order.
//
// Trap: answers of concurrent commands arrive in the order their bodies finish, so a command's
// answer can be older than what the store already holds. No apply, forced or not, ever lowers
// `revision`: a snapshot older than the held revision is skipped, and so are changes that end at or
// before it.
//
// Changes that start after the held revision (a gap: the page missed some) cannot be applied: the
// whole snapshot is read instead and applied by the same rules. After every apply the page holds
// exactly what applying the whole snapshot of that revision would have given.
import type { Changes, ConflictView, Snapshot, Task, TaskList } from '@/bridge/records';
import type { StoreContext } from './context';
import { keepUnchangedTasks, mayKeep } from './task-equality';
import { TaskMapDraft } from './task-map';
import type { UiState } from './ui-state';
import { showUsersSides } from './users-sides';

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

/** What waits to be applied: a whole snapshot, or changes. */
export type Delivery = { snapshot: Snapshot } | { changes: Changes };

/** The revision the delivery brings the page to. */
export function deliveryRevision(delivery: Delivery): number {
  return 'snapshot' in delivery ? delivery.snapshot.revision : delivery.changes.to;
}

/** `tasks` with `changes` applied: changed records in place (new ones at the end), removed ones dropped. */
function tasksWith(tasks: readonly Task[], changes: Changes): Task[] {
  const changed = new Map(changes.tasks.map((t) => [t.id, t]));
  const gone = new Set(changes.removed);
  const out: Task[] = [];
  for (const task of tasks) {
    if (gone.has(task.id)) continue;
    const next = changed.get(task.id);
    out.push(next ?? task);
    changed.delete(task.id);
  }
  for (const task of changed.values()) out.push(task);
  return out;
}

/**
 * One delivery for two that arrived in this order, bringing the page where both would. Changes
 * that start after the first one ends cannot join it: they stand alone (and read the snapshot if
 * the page is still behind them when they are applied).
 */
export function joinDeliveries(first: Delivery, next: Delivery): Delivery {
  const held = deliveryRevision(first);
  if ('snapshot' in next) return next.snapshot.revision >= held ? next : first;
  const changes = next.changes;
  if (changes.to <= held) return first;
  if ('snapshot' in first) {
    if (changes.from > held) return next;
    const { tasks: _t, removed: _r, from: _f, to, ...whole } = changes;
    return { snapshot: { ...first.snapshot, ...whole, revision: to, tasks: tasksWith(first.snapshot.tasks, changes) } };
  }
  const before = first.changes;
  if (changes.from > before.to) return next;
  const now = new Set(changes.tasks.map((t) => t.id));
  const removed = [...new Set([...before.removed.filter((id) => !now.has(id)), ...changes.removed])];
  return { changes: { ...changes, from: before.from, tasks: tasksWith(before.tasks, changes), removed } };
}

/**
 * `next` itself, or `held` where it has the same JSON text: screens that compare by identity then
 * see no change (every delivery repeats the lists, the account and the conflicts).
 */
function keepWhenSame<T>(held: T, next: T): T {
  return held === next || JSON.stringify(held) === JSON.stringify(next) ? held : next;
}

/** Whether the page holds `id` from a command's answer at a revision newer than `revision`. */
function heldNewer(state: UiState, id: string, revision: number): boolean {
  return (state.ahead[id] ?? 0) > revision;
}

/** The answers' revisions still ahead of `revision`. */
function aheadAfter(state: UiState, revision: number): Record<string, number> {
  const entries = Object.entries(state.ahead);
  if (entries.length === 0) return state.ahead;
  return Object.fromEntries(entries.filter(([, at]) => at > revision));
}

/** What both kinds of delivery set besides the tasks: the small members, the selection, the conflict toast. */
function commit(
  ctx: StoreContext,
  whole: Pick<Snapshot, 'revision' | 'account' | 'lists' | 'lastSync' | 'conflicts'>,
  tasks: Record<string, Task>,
  force: boolean,
): void {
  const state = ctx.get();
  const selectedId = state.selectedId !== null && tasks[state.selectedId] !== undefined ? state.selectedId : null;
  const conflicts = keepWhenSame(state.conflicts, whole.conflicts ?? []);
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
    revision: whole.revision,
    ahead: aheadAfter(state, whole.revision),
    account: keepWhenSame(state.account, whole.account),
    lists: keepWhenSame(state.lists, sortLists(whole.lists)),
    tasks,
    tasksFromEvent: !force,
    lastSync: whole.lastSync,
    selectedId,
    detailOpen: state.detailOpen && selectedId !== null,
  });
}

/** Puts `delivery` in the queue of event deliveries that wait for the tracked requests. */
function queue(ctx: StoreContext, delivery: Delivery): void {
  const queued = ctx.get().queued;
  ctx.set({ queued: queued ? joinDeliveries(queued, delivery) : delivery });
}

export function applySnapshot(ctx: StoreContext, snapshot: Snapshot, force = false): void {
  const state = ctx.get();
  if (snapshot.revision < state.revision) return;
  if (!force && state.inflight > 0) {
    queue(ctx, { snapshot });
    return;
  }
  const tasks = new TaskMapDraft(keepUnchangedTasks(state.tasks, snapshot.tasks));
  // A task a command answered at a newer revision than the snapshot's stays as the answer gave it.
  for (const id of Object.keys(state.ahead)) {
    const held = state.tasks[id];
    if (held && heldNewer(state, id, snapshot.revision)) tasks.set(held);
  }
  showUsersSides(tasks, state.tasks, snapshot.conflicts ?? [], (id) => heldNewer(state, id, snapshot.revision));
  commit(ctx, snapshot, tasks.finish(), force);
}

/** The task map with `changes` applied; the held map itself when no task changes. */
function tasksAfter(state: UiState, changes: Changes): Record<string, Task> {
  const draft = new TaskMapDraft(state.tasks);
  for (const task of changes.tasks) {
    if (heldNewer(state, task.id, changes.to)) continue;
    if (mayKeep(state.tasks[task.id], task)) continue;
    draft.set(task);
  }
  for (const id of changes.removed) {
    if (state.tasks[id] === undefined || heldNewer(state, id, changes.to)) continue;
    draft.delete(id);
  }
  showUsersSides(draft, state.tasks, changes.conflicts ?? [], (id) => heldNewer(state, id, changes.to));
  return draft.finish();
}

/** A whole-snapshot read under way, with what came meanwhile that it may not cover. */
interface Reading {
  force: boolean;
  after: Delivery | null;
  afterForce: boolean;
  done: Promise<void>;
}

const readings = new WeakMap<StoreContext, Reading>();

/**
 * Reads the whole snapshot and applies it forced when an answer asked for it (or joined the read),
 * unforced when only events did. Changes that find the page behind them while the read is under
 * way are kept and applied after the snapshot (the read may have been answered before they were
 * made). A failed read changes nothing: the next changes read again.
 */
function readWhole(ctx: StoreContext, changes: Changes | null, force: boolean): Promise<void> {
  const running = readings.get(ctx);
  if (running) {
    // An answer waiting on the read takes the snapshot as its own: applied at once, like answers.
    running.force ||= force;
    if (changes) {
      running.afterForce = running.after === null ? force : running.afterForce && force;
      running.after = running.after ? joinDeliveries(running.after, { changes }) : { changes };
    }
    return running.done;
  }
  const reading: Reading = { force, after: null, afterForce: true, done: Promise.resolve() };
  readings.set(ctx, reading);
  reading.done = ctx.deps.readSnapshot().then(
    (snapshot) => {
      readings.delete(ctx);
      applySnapshot(ctx, snapshot, reading.force);
      return reading.after ? applyDelivery(ctx, reading.after, reading.afterForce) : undefined;
    },
    () => {
      readings.delete(ctx);
    },
  );
  return reading.done;
}

/** Whether `changes` has the members the page reads, of the right kinds. */
function wellFormed(changes: Changes): boolean {
  const c = changes as Partial<Record<keyof Changes, unknown>> | null;
  return (
    typeof c === 'object' &&
    c !== null &&
    Number.isSafeInteger(c.from) &&
    Number.isSafeInteger(c.to) &&
    Array.isArray(c.tasks) &&
    Array.isArray(c.removed) &&
    Array.isArray(c.lists) &&
    Array.isArray(c.conflicts)
  );
}

/**
 * Applies changes: nothing when the page holds `to` already, on top of the held state when they
 * start at or before the held revision, else by reading the whole snapshot. Resolves once the page
 * holds them (at once, or after the read).
 */
export function applyChanges(ctx: StoreContext, changes: Changes, force = false): Promise<void> {
  // Changes the page cannot read tell only that the store changed: the whole snapshot tells what.
  if (!wellFormed(changes)) return readWhole(ctx, null, force);
  const state = ctx.get();
  if (changes.to <= state.revision) return Promise.resolve();
  if (!force && state.inflight > 0) {
    queue(ctx, { changes });
    return Promise.resolve();
  }
  if (changes.from > state.revision) return readWhole(ctx, changes, force);
  commit(ctx, { ...changes, revision: changes.to }, tasksAfter(state, changes), force);
  return Promise.resolve();
}

export function applyDelivery(ctx: StoreContext, delivery: Delivery, force = false): Promise<void> {
  if ('changes' in delivery) return applyChanges(ctx, delivery.changes, force);
  applySnapshot(ctx, delivery.snapshot, force);
  return Promise.resolve();
}

/**
 * Runs a command as a tracked request: while any is under way, event deliveries wait in `queued`;
 * when the last one ends the queued delivery is applied unforced (so still dropped when older).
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
    if (queued) void applyDelivery(ctx, queued, false);
  }
}

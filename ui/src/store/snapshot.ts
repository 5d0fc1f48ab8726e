// How what the store tells reaches the page. The rule, all the code below follows:
//   Every command that changes the store emits its changes (the "changes" event) before it
//   answers, and its answer names the revision the store then reached. The page applies changes,
//   from events and answers alike, in revision order, and shows a task edited here as the user
//   made it until the revision answered to its last edit has been applied.
//
// In revision order: changes that end at or before the held revision change nothing, and no apply
// ever lowers `revision` (answers of concurrent commands arrive in the order their bodies finish,
// so one can be older than what the page holds). Changes that start after the held revision (the
// page missed some), and an answer naming a revision the page does not hold, make the page read
// the whole snapshot instead, applied by the same rules. After every apply the page holds exactly
// what applying the whole snapshot of that revision would have given, but for its edits shown.
import type { Changes, ConflictView, Snapshot, Task, TaskList } from '@/bridge/records';
import type { StoreContext } from './context';
import { carryEdits } from './shown-edits';
import { keepUnchangedTasks, mayKeep } from './task-equality';
import { TaskMapDraft } from './task-map';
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

/**
 * What both kinds of delivery set: the tasks (the draft, with the edits shown here carried over:
 * `records` holds what the delivery brought for their tasks), the small members, the selection,
 * the conflict toast.
 */
function commit(
  ctx: StoreContext,
  whole: Pick<Snapshot, 'revision' | 'account' | 'lists' | 'lastSync' | 'conflicts'>,
  draft: TaskMapDraft,
  records: ReadonlyMap<string, Task | null>,
): void {
  const state = ctx.get();
  const conflicts = keepWhenSame(state.conflicts, whole.conflicts ?? []);
  const edits = carryEdits(draft, state.edits, records, whole.revision, conflicts);
  const tasks = draft.finish();
  const selectedId = state.selectedId !== null && tasks[state.selectedId] !== undefined ? state.selectedId : null;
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
    account: keepWhenSame(state.account, whole.account),
    lists: keepWhenSame(state.lists, sortLists(whole.lists)),
    tasks,
    edits,
    // Changes that came while none of the window's own commands is under way came by themselves.
    tasksFromEvent: state.ready && state.inflight === 0,
    lastSync: whole.lastSync,
    selectedId,
    detailOpen: state.detailOpen && selectedId !== null,
  });
}

export function applySnapshot(ctx: StoreContext, snapshot: Snapshot): void {
  const state = ctx.get();
  if (snapshot.revision < state.revision) return;
  const draft = new TaskMapDraft(keepUnchangedTasks(state.tasks, snapshot.tasks));
  const records = new Map<string, Task | null>();
  const edited = Object.keys(state.edits);
  if (edited.length > 0) {
    for (const id of edited) records.set(id, null);
    for (const task of snapshot.tasks) if (records.has(task.id)) records.set(task.id, task);
    // An edit stays shown: the snapshot's record waits beside it.
    for (const id of edited) {
      const shown = state.tasks[id];
      if (shown) draft.set(shown);
    }
  }
  showUsersSides(draft, state.tasks, snapshot.conflicts ?? [], (id) => records.has(id));
  commit(ctx, snapshot, draft, records);
}

/** Applies changes that start at or before the held revision and end after it. */
function applyOnTop(ctx: StoreContext, changes: Changes): void {
  const state = ctx.get();
  const draft = new TaskMapDraft(state.tasks);
  const records = new Map<string, Task | null>();
  for (const task of changes.tasks) {
    if (state.edits[task.id]) records.set(task.id, task);
    else if (!mayKeep(state.tasks[task.id], task)) draft.set(task);
  }
  for (const id of changes.removed) {
    if (state.edits[id]) records.set(id, null);
    else if (state.tasks[id] !== undefined) draft.delete(id);
  }
  showUsersSides(draft, state.tasks, changes.conflicts ?? [], (id) => state.edits[id] !== undefined);
  commit(ctx, { ...changes, revision: changes.to }, draft, records);
}

/** A whole-snapshot read under way, with the changes that came meanwhile and found the page behind them. */
interface Reading {
  after: Delivery | null;
  done: Promise<void>;
}

const readings = new WeakMap<StoreContext, Reading>();

/**
 * Reads the whole snapshot and applies it; one read at a time. Changes that find the page behind
 * them while the read is under way are kept and applied after the snapshot (the read may have been
 * answered before they were made). A failed read changes nothing: the next changes read again.
 */
function readWhole(ctx: StoreContext, changes: Changes | null): Promise<void> {
  // A read started now answers at least what came before it.
  const running = readings.get(ctx);
  if (running) {
    if (changes) running.after = running.after ? joinDeliveries(running.after, { changes }) : { changes };
    return running.done;
  }
  const reading: Reading = { after: null, done: Promise.resolve() };
  readings.set(ctx, reading);
  reading.done = ctx.deps.readSnapshot().then(
    (snapshot) => {
      readings.delete(ctx);
      applySnapshot(ctx, snapshot);
      return reading.after ? applyDelivery(ctx, reading.after) : undefined;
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
 * Applies changes, of an event or an answer: nothing when the page holds `to` already, on top of
 * the held state when they start at or before the held revision, else by reading the whole
 * snapshot. Resolves once the page holds them (at once, or after the read).
 */
export function applyChanges(ctx: StoreContext, changes: Changes): Promise<void> {
  // Changes the page cannot read tell only that the store changed: the whole snapshot tells what.
  if (!wellFormed(changes)) return readWhole(ctx, null);
  const state = ctx.get();
  if (changes.to <= state.revision) return Promise.resolve();
  if (changes.from > state.revision) return readWhole(ctx, changes);
  applyOnTop(ctx, changes);
  return Promise.resolve();
}

export function applyDelivery(ctx: StoreContext, delivery: Delivery): Promise<void> {
  if ('changes' in delivery) return applyChanges(ctx, delivery.changes);
  applySnapshot(ctx, delivery.snapshot);
  return Promise.resolve();
}

/**
 * Brings the page to the revision an answer named: at once when it holds it (the changes came
 * before the answer), else by reading the whole snapshot (they were lost on the way).
 */
export function reachRevision(ctx: StoreContext, revision: number): Promise<void> {
  return revision <= ctx.get().revision ? Promise.resolve() : readWhole(ctx, null);
}

/**
 * Runs a command of the window, counted in `inflight` while it is under way: the page waits for
 * them before it quits, and draws the changes that come meanwhile at once, as its own.
 */
export async function trackRequest<T>(ctx: StoreContext, run: () => Promise<T>): Promise<T> {
  ctx.set((s) => ({ inflight: s.inflight + 1 }));
  try {
    return await run();
  } finally {
    ctx.set((s) => ({ inflight: s.inflight - 1 }));
  }
}

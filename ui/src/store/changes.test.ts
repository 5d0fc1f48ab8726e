import { describe, expect, it } from 'vitest';
import type { Account, Changes, ConflictView, Snapshot, Task, TaskList } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import type { StoreContext } from './context';
import { applyChanges, applySnapshot, trackRequest } from './snapshot';
import { replacedInMap } from './task-edits';
import { tasksLookEqual } from './task-equality';
import { taskValues } from './task-values';
import { changes, flush, list, makeStore, snapshot, started, type TestStore } from './test-support';
import type { UiState } from './ui-state';

/** The context the store's actions get, over a test store; `onSet` sees every change before it is made. */
function contextOf(t: TestStore, onSet?: (partial: Partial<UiState>) => void): StoreContext {
  const deps = { api: t.fake.api, readSnapshot: () => t.fake.api.getSnapshot(), listen: t.events.listen, toasts: t.toasts, storage: t.storage, randomId: () => 'id' };
  return {
    get: t.store.getState,
    set: (partial) => {
      const value = typeof partial === 'function' ? partial(t.store.getState()) : partial;
      onSet?.(value);
      t.store.setState(value);
    },
    deps,
  };
}

describe('applying changes: the cases', () => {
  const held = () => snapshot(5, { tasks: [task({ id: 'a', summary: 'A' }), task({ id: 'b', summary: 'B' })] });

  it.each([
    ['ending at the held revision', changes(4, 5, { tasks: [task({ id: 'a', summary: 'older' })] })],
    ['ending before it', changes(2, 3, { removed: ['a'] })],
    ['changing nothing at the held revision', changes(5, 5)],
  ])('changes %s change nothing and read nothing', async (_name, delivered) => {
    const t = makeStore();
    await started(t, held());
    const before = t.store.getState();
    await t.events.emit('changes', delivered);
    expect(t.store.getState()).toBe(before);
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(1);
  });

  it('changes starting at or before the held revision apply: changed tasks replaced, new ones added, removed ones dropped, unknown ids ignored', async () => {
    const t = makeStore();
    await started(t, held());
    const b = t.store.getState().tasks.b;
    await t.events.emit('changes', changes(4, 7, { tasks: [task({ id: 'a', summary: 'A7' }), task({ id: 'c' }), task({ id: 'b', summary: 'B' })], removed: ['gone-long-ago'] }));
    expect(t.store.getState().revision).toBe(7);
    expect(Object.keys(t.store.getState().tasks).sort()).toEqual(['a', 'b', 'c']);
    expect(t.store.getState().tasks.a!.summary).toBe('A7');
    expect(t.store.getState().tasks.b).toBe(b);
    await t.events.emit('changes', changes(7, 8, { removed: ['a', 'never-held'] }));
    expect(Object.keys(t.store.getState().tasks).sort()).toEqual(['b', 'c']);
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(1);
  });

  it('changes that only repeat held records keep the very task map', async () => {
    const t = makeStore();
    await started(t, held());
    const tasks = t.store.getState().tasks;
    await t.events.emit('changes', changes(5, 6, { tasks: [task({ id: 'a', summary: 'A' })], removed: ['x'] }));
    expect(t.store.getState()).toMatchObject({ revision: 6 });
    expect(t.store.getState().tasks).toBe(tasks);
  });

  it('a gap reads the whole snapshot; changes coming during the read wait for it; one read only', async () => {
    const t = makeStore();
    await started(t, held());
    await t.events.emit('changes', changes(7, 8, { tasks: [task({ id: 'a', summary: 'A8' })] }));
    expect(t.store.getState().revision).toBe(5);
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(2);
    await t.events.emit('changes', changes(8, 9, { tasks: [task({ id: 'b', summary: 'B9' })] }));
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(2);
    // The read was answered before the last changes were made.
    await t.fake.answer('get_snapshot', snapshot(8, { tasks: [task({ id: 'a', summary: 'A8' }), task({ id: 'b', summary: 'B' })] }));
    expect(t.store.getState().revision).toBe(9);
    expect(t.store.getState().tasks.a!.summary).toBe('A8');
    expect(t.store.getState().tasks.b!.summary).toBe('B9');
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(2);
  });

  it('a failed read leaves the page as it was; the next changes that find a gap read again', async () => {
    const t = makeStore();
    await started(t, held());
    const before = t.store.getState();
    await t.events.emit('changes', changes(7, 8));
    await t.fake.fail('get_snapshot', 'The task cache could not be read');
    expect(t.store.getState()).toBe(before);
    await t.events.emit('changes', changes(8, 9));
    await t.fake.answer('get_snapshot', snapshot(9));
    expect(t.store.getState().revision).toBe(9);
  });

  it.each([
    ['a whole snapshot where changes belong', snapshot(8)],
    ['no removed member', { ...changes(5, 8), removed: undefined }],
    ['a revision as text', { ...changes(5, 8), to: '8' }],
    ['null', null],
  ])('changes the page cannot read (%s) read the whole snapshot', async (_name, delivered) => {
    const t = makeStore();
    await started(t, held());
    await t.events.emit('changes', delivered as unknown as Changes);
    await t.fake.answer('get_snapshot', snapshot(8, { tasks: [task({ id: 'a', summary: 'A8' })] }));
    expect(t.store.getState().revision).toBe(8);
    expect(Object.keys(t.store.getState().tasks)).toEqual(['a']);
  });

  it('an answer that starts after the held revision (the store was replaced) resolves once the snapshot is read', async () => {
    const t = makeStore();
    await started(t, held());
    t.store.getState().select('a');
    const out = t.store.getState().signOut();
    await t.fake.answer('sign_out', changes(9, 9, { account: null, lists: [] }));
    expect(t.store.getState().revision).toBe(5);
    await t.fake.answer('get_snapshot', snapshot(9, { account: null, lists: [] }));
    await out;
    expect(t.store.getState()).toMatchObject({ revision: 9, account: null, tasks: {}, selectedId: null });
  });
});

// The property: whatever the order, gaps and repeats of the changes the page is given, each state
// it takes is the one applying the whole snapshot of that revision by the snapshot rules gives, and
// in the end it holds the store's last snapshot.

/** A small seeded random source (mulberry32), so that a failing seed can be run again. */
function randomOf(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let x = a;
    x = Math.imul(x ^ (x >>> 15), x | 1);
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
  return {
    chance: (p: number) => next() < p,
    int: (n: number) => Math.floor(next() * n),
    pick<T>(items: readonly T[]): T | undefined {
      return items.length === 0 ? undefined : items[Math.floor(next() * items.length)];
    },
  };
}

type Random = ReturnType<typeof randomOf>;

const ACCOUNT: Account = { serverUrl: 'https://dav.example.org', username: 'alice', principalUrl: '/p/', homeUrl: '/h/', acceptInvalidCerts: false };
const IDS = Array.from({ length: 12 }, (_, i) => `/cal/t${i}.ics`);

/**
 * The store as the native side keeps it, with every revision's snapshot: changes since a revision
 * are read off that history, and a replacement of the whole store (sign-in, sign-out) raises the
 * floor below which no changes are answered.
 */
class ModelStore {
  revision = 1;
  floor = 1;
  tasks = new Map<string, Task>();
  lists: TaskList[] = [list('L1'), list('L2', { name: 'Work', order: 1 })];
  conflicts: ConflictView[] = [];
  account: Account | null = ACCOUNT;
  lastSync: string | null = null;
  /** The `to` of the last "changes" event. */
  emittedTo = 1;
  private readonly history = new Map<number, { snapshot: Snapshot; texts: Map<string, string>; settled: Set<string> }>();
  /** The tasks whose conflicts were settled in the change under way: the native side delivers them again. */
  private settled = new Set<string>();

  constructor(private readonly random: Random) {
    for (const id of IDS.slice(0, 5)) this.tasks.set(id, this.record(id));
    this.keep();
  }

  private record(id: string): Task {
    const r = this.random;
    return task({ id, uid: id, summary: `${id} ${r.int(4)}`, priority: r.pick([0, 1, 5, 9])!, listId: r.pick(['L1', 'L2'])!, pending: r.chance(0.3) });
  }

  snapshot(): Snapshot {
    return structuredClone({
      revision: this.revision,
      account: this.account,
      lists: this.lists,
      tasks: [...this.tasks.values()],
      lastSync: this.lastSync,
      pending: 0,
      conflicts: this.conflicts,
    });
  }

  at(revision: number): Snapshot {
    return structuredClone(this.history.get(revision)!.snapshot);
  }

  private keep(): void {
    const snapshot = this.snapshot();
    this.history.set(this.revision, { snapshot, texts: new Map(snapshot.tasks.map((t) => [t.id, JSON.stringify(t)])), settled: this.settled });
    this.settled = new Set();
  }

  /** One change of the store: one to three edits under one new revision. */
  change(): void {
    const r = this.random;
    if (r.chance(0.04)) {
      this.replace();
      return;
    }
    for (let n = 1 + r.int(3); n > 0; n -= 1) {
      const present = [...this.tasks.keys()];
      const roll = r.int(10);
      if (roll < 3 || present.length === 0) {
        // A new task, or one removed before coming back.
        const id = r.pick(IDS.filter((i) => !this.tasks.has(i)));
        if (id) this.tasks.set(id, this.record(id));
      } else if (roll < 6) {
        const id = r.pick(present)!;
        const held = this.tasks.get(id)!;
        this.tasks.set(id, r.chance(0.2) ? { ...held } : { ...held, summary: `${id} ${r.int(4)}`, pending: !held.pending });
      } else if (roll < 8) {
        this.tasks.delete(r.pick(present)!);
      } else if (roll === 8) {
        const id = r.pick(present)!;
        if (this.conflicts.some((c) => c.id === id) || r.chance(0.3)) {
          // Settling a conflict delivers its task again, as the store does: the page showed the user's side.
          if (this.conflicts.some((c) => c.id === id)) this.settled.add(id);
          this.conflicts = this.conflicts.filter((c) => c.id !== id);
        } else this.conflicts = [...this.conflicts, { id, listId: 'L1', mine: this.tasks.get(id)!, theirs: r.chance(0.5) ? null : this.record(id), at: `2026-01-0${1 + r.int(9)}T00:00:00Z` }];
      } else if (r.chance(0.5)) {
        this.lists = r.chance(0.5) ? [...this.lists, list(`L${3 + r.int(3)}`, { name: `List ${r.int(9)}` })] : this.lists.slice(0, 2).map((l) => ({ ...l, name: `${l.name}!` }));
      } else {
        this.lastSync = `2026-02-0${1 + r.int(9)}T10:00:00Z`;
      }
    }
    this.revision += 1;
    this.keep();
  }

  /** Sign-out or sign-in: the whole store replaced. */
  private replace(): void {
    const r = this.random;
    this.tasks.clear();
    this.conflicts = [];
    if (this.account) {
      this.account = null;
      this.lists = [];
    } else {
      this.account = ACCOUNT;
      this.lists = [list('L1')];
      for (const id of IDS.slice(r.int(4), 4 + r.int(4))) this.tasks.set(id, this.record(id));
    }
    this.revision += 1;
    this.floor = this.revision;
    this.keep();
  }

  /** The changes from `from` (the floor when below it) to now, as the native side writes them. */
  changesSince(from: number): Changes {
    const start = Math.max(from, this.floor);
    const changed: Task[] = [];
    for (const task of this.tasks.values()) {
      let differs = false;
      for (let r = start + 1; r <= this.revision && !differs; r += 1) {
        const at = this.history.get(r)!;
        differs = at.settled.has(task.id) || at.texts.get(task.id) !== this.history.get(r - 1)!.texts.get(task.id);
      }
      if (differs) changed.push(structuredClone(task));
    }
    const removed = new Set<string>();
    for (let r = start; r < this.revision; r += 1) {
      for (const id of this.history.get(r)!.texts.keys()) if (!this.tasks.has(id)) removed.add(id);
    }
    const { account, lists, lastSync, pending, conflicts } = this.snapshot();
    return { from: start, to: this.revision, tasks: changed, removed: [...removed], lists, conflicts, account, lastSync, pending };
  }
}

interface Request {
  from: number;
  /** Written when the command ended; undefined when written as it is answered. */
  answer: Changes | undefined;
  resolve(changes: Changes): void;
}

/** Runs one random sequence; answers the first difference from the snapshot rules found, or null. */
async function runSequence(seed: number, steps: number): Promise<string | null> {
  const r = randomOf(seed);
  const model = new ModelStore(r);
  const page = makeStore();
  const oracle = makeStore();
  const problems: string[] = [];
  const check = (what: string, run: () => void) => {
    if (problems.length > 0) return;
    try {
      run();
    } catch (error) {
      problems.push(`seed ${seed}, ${what}: ${error instanceof Error ? error.message : String(error)}`);
    }
  };
  const oracleCtx = contextOf(oracle);
  // Every state the page takes is compared, as it is taken, with the oracle given the whole
  // snapshot of the same revision.
  const pageCtx = contextOf(page, (partial) => {
    if (!('revision' in partial && 'tasks' in partial)) return;
    const before = page.store.getState();
    const revision = partial.revision!;
    check(`revision ${before.revision} → ${revision}`, () => {
      expect(revision).toBeGreaterThanOrEqual(before.revision);
      // Changes that come while a request runs are drawn as its own.
      if (partial.tasksFromEvent) expect(before.inflight).toBe(0);
      for (const [id, next] of Object.entries(partial.tasks!)) {
        const held = before.tasks[id];
        if (held !== undefined && tasksLookEqual(held, next)) expect(next, `unchanged task ${id} kept`).toBe(held);
      }
      // What a new map notes as replaced is all it changed; the views' list of its tasks follows.
      const replaced = replacedInMap(before.tasks, partial.tasks!);
      if (replaced !== null) {
        const by = new Map(replaced);
        expect(Object.entries(partial.tasks!)).toEqual(Object.entries(before.tasks).map(([id, t]) => [id, by.get(t) ?? t]));
      }
      taskValues(before.tasks);
      expect(taskValues(partial.tasks!)).toEqual(Object.values(partial.tasks!));
    });
    applySnapshot(oracleCtx, model.at(revision));
  });
  const compare = (what: string) =>
    check(what, () => {
      const p = page.store.getState();
      const o = oracle.store.getState();
      expect(p.revision).toBe(o.revision);
      expect(p.tasks).toEqual(o.tasks);
      const shown = (s: UiState) => ({ lists: s.lists, conflicts: s.conflicts, account: s.account, lastSync: s.lastSync, selectedId: s.selectedId, detailOpen: s.detailOpen, conflictsOpen: s.conflictsOpen });
      expect(shown(p)).toEqual(shown(o));
      expect(page.toasts.titles()).toEqual(oracle.toasts.titles());
    });

  const first = model.snapshot();
  for (const s of [page, oracle]) {
    applySnapshot(s === page ? pageCtx : oracleCtx, structuredClone(first));
    s.store.setState({ ready: true });
  }
  const events: Changes[] = [];
  const delivered: Changes[] = [];
  const requests: Request[] = [];
  const emit = () => {
    events.push(model.changesSince(model.emittedTo));
    model.emittedTo = model.revision;
  };
  const deliverEvent = async (changes: Changes) => {
    void applyChanges(pageCtx, structuredClone(changes));
    await flush();
  };
  const answerReads = async (fail: boolean) => {
    for (const call of page.fake.callsOf('get_snapshot').filter((c) => !c.settled)) {
      if (fail) call.reject('The task cache could not be read');
      else call.resolve(model.snapshot());
    }
    await flush();
  };

  for (let step = 0; step < steps && problems.length === 0; step += 1) {
    const roll = r.int(100);
    if (roll < 22) {
      model.change();
      emit();
    } else if (roll < 52) {
      const next = events.shift();
      if (next && r.chance(0.85)) {
        await deliverEvent(next);
        delivered.push(next);
      } else if (!next && delivered.length > 0) {
        // A repeat of an event already given.
        await deliverEvent(r.pick(delivered)!);
      }
    } else if (roll < 64) {
      const from = model.revision;
      model.change();
      const request: Request = { from, answer: r.chance(0.5) ? model.changesSince(from) : undefined, resolve: () => {} };
      const answered = new Promise<Changes>((resolve) => (request.resolve = resolve));
      requests.push(request);
      emit();
      void trackRequest(pageCtx, async () => applyChanges(pageCtx, await answered));
      await flush();
    } else if (roll < 74) {
      const request = r.pick(requests);
      if (request) {
        requests.splice(requests.indexOf(request), 1);
        request.resolve(request.answer ?? model.changesSince(request.from));
        await flush();
      }
    } else if (roll < 90) {
      await answerReads(r.chance(0.1));
    } else {
      const id = r.pick([...Object.keys(page.store.getState().tasks), null]) ?? null;
      const selection = { selectedId: id, detailOpen: id !== null && r.chance(0.5) };
      page.store.setState(selection);
      oracle.store.setState(selection);
    }
    compare(`after step ${step}`);
  }

  // The end: every answer and event given, one event more, every read answered.
  for (const request of requests.splice(0)) {
    request.resolve(request.answer ?? model.changesSince(request.from));
    await flush();
  }
  for (const next of events.splice(0)) await deliverEvent(next);
  model.change();
  emit();
  await deliverEvent(events.shift()!);
  for (let n = 0; n < 5 && page.fake.callsOf('get_snapshot').some((c) => !c.settled); n += 1) await answerReads(false);
  compare('at the end');
  check('the store reached', () => {
    const p = page.store.getState();
    const last = model.snapshot();
    expect(p.revision).toBe(last.revision);
    expect(p.inflight).toBe(0);
    // A task standing in a conflict between two texts shows the user's side.
    const usersSide = new Map(last.conflicts.filter((c) => c.mine && c.theirs).map((c) => [c.id, c.mine!]));
    expect(p.tasks).toEqual(Object.fromEntries(last.tasks.map((t) => [t.id, usersSide.get(t.id) ?? t])));
    expect(p.conflicts).toEqual(last.conflicts);
    expect(p.account).toEqual(last.account);
  });
  return problems[0] ?? null;
}

const SEEDS = 200;

describe('applying changes: the snapshot rules as the oracle', () => {
  it('random changes, given as events and answers with gaps, repeats and answers out of order, give the states whole snapshots give', async () => {
    const found: string[] = [];
    for (let seed = 1; seed <= SEEDS && found.length === 0; seed += 1) {
      const problem = await runSequence(seed, 100);
      if (problem) found.push(problem);
    }
    expect(found).toEqual([]);
  }, 120_000);
});

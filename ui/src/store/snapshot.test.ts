import { describe, expect, it } from 'vitest';
import type { ConflictView, Task } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import { conflictToastTitle, sortLists } from './snapshot';
import { keepUnchangedTasks, TASK_KEY_COMPARISON, tasksLookEqual } from './task-equality';
import { taskValues } from './task-values';
import { changes, flush, list, makeStore, snapshot, started, type TestStore } from './test-support';

describe('tasksLookEqual', () => {
  const base = task({ id: 'a', categories: ['x', 'y'], reminders: [{ offset: -600, related: 'due' }] });
  it.each([
    ['created', { created: '2026-01-01T00:00:00Z' }, true],
    ['uid', { uid: 'other' }, true],
    ['completed alone', { completed: true }, true],
    ['summary', { summary: 'changed' }, false],
    ['pending', { pending: true }, false],
    ['modified', { modified: '2026-01-01T00:00:00Z' }, false],
    ['snoozedUntil', { snoozedUntil: '2026-01-01T00:00:00Z' }, false],
    ['plannedMinutes', { plannedMinutes: 30 }, false],
    ['categories split differently', { categories: ['x,y'] }, false],
    ['categories equal', { categories: ['x', 'y'] }, true],
    ['categories joined alike', { categories: ['x\0y'] }, false],
    ['a reminder more', { reminders: [{ offset: -600, related: 'due' as const }, { at: '2026-01-01T08:00:00Z' }] }, false],
    ['reminder offset', { reminders: [{ offset: -300, related: 'due' as const }] }, false],
    ['reminder key order', { reminders: [{ related: 'due', offset: -600 } as never] }, false],
    ['reminders equal', { reminders: [{ offset: -600, related: 'due' as const }] }, true],
  ])('%s', (_name, change, equal) => {
    expect(tasksLookEqual(base, { ...base, ...change })).toBe(equal);
  });

  it.each(Object.entries(TASK_KEY_COMPARISON))('every key of the record is compared as placed: %s (%s)', (key, how) => {
    const base = task({ id: 'a' });
    const value: unknown = base[key as keyof Task];
    const other = typeof value === 'number' ? value + 1 : typeof value === 'boolean' ? !value : Array.isArray(value) ? [...(value as unknown[]), 'x'] : `${String(value)}x`;
    expect(tasksLookEqual(base, { ...base, [key]: other })).toBe(how === 'no');
  });

  it('keeps the held object when it looks equal and takes the new one otherwise', () => {
    const a = task({ id: 'a' });
    const b = task({ id: 'b' });
    const map = keepUnchangedTasks({ a, b }, [{ ...a }, { ...b, summary: 'new' }]);
    expect(map.a).toBe(a);
    expect(map.b).not.toBe(b);
    expect(map.b!.summary).toBe('new');
  });

  it('keeps what it kept for the same object last time only while that is still held', () => {
    const a = task({ id: 'a' });
    const again = { ...a };
    expect(keepUnchangedTasks({ a }, [again]).a).toBe(a);
    expect(keepUnchangedTasks({ a }, [again]).a).toBe(a);
    const changed = { ...a, summary: 'changed here' };
    expect(keepUnchangedTasks({ a: changed }, [again]).a).toBe(again);
  });

  it.each([
    ['plain ids', ['/x/b.ics', '/x/a.ics']],
    ['ids listed first by an object', ['/x/b.ics', '7', '0']],
    ['a repeated id', ['/x/a.ics', '/x/b.ics', '/x/a.ics']],
    ['no own key', ['/x/a.ics', '__proto__']],
  ])('lists the new map as Object.values does: %s', (_, ids) => {
    const map = keepUnchangedTasks({}, ids.map((id, n) => task({ id, summary: `${n}` })));
    expect(taskValues(map)).toEqual(Object.values(map));
  });
});

describe('sortLists', () => {
  it('orders by order (none last), then by name', () => {
    const sorted = sortLists([list('c', { name: 'b' }), list('d', { name: 'a' }), list('e', { order: 2 }), list('f', { order: 1_000_000_001 })]);
    expect(sorted.map((l) => l.id)).toEqual(['e', 'd', 'c', 'f']);
  });
});

describe('conflictToastTitle', () => {
  const conflict = (id: string, mine: string | null, theirs: string | null): ConflictView => ({
    id,
    listId: 'L1',
    mine: mine === null ? null : task({ summary: mine }),
    theirs: theirs === null ? null : task({ summary: theirs }),
    at: '2026-01-01T00:00:00Z',
  });
  it.each([
    [[conflict('1', 'Pay rent', 'x')], '“Pay rent” was changed on two devices'],
    [[conflict('1', null, 'Theirs')], '“Theirs” was changed on two devices'],
    [[conflict('1', '', 'x')], 'Tasks were changed on two devices'],
    [[conflict('1', 'a', 'a'), conflict('2', 'b', 'b')], 'Tasks were changed on two devices'],
  ])('%#', (fresh, title) => {
    expect(conflictToastTitle(fresh)).toBe(title);
  });
});

describe('applySnapshot', () => {
  it('drops a lower revision and applies an equal one', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'five' })] }));
    t.store.getState().applySnapshot(snapshot(4, { tasks: [task({ id: 'a', summary: 'four' })] }));
    expect(t.store.getState().tasks.a!.summary).toBe('five');
    t.store.getState().applySnapshot(snapshot(5, { tasks: [task({ id: 'a', summary: 'again' })] }));
    expect(t.store.getState().tasks.a!.summary).toBe('again');
  });

  it('a snapshot older than the held revision changes nothing and never lowers it', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'five' })] }));
    t.store.getState().applySnapshot(snapshot(3, { tasks: [] }));
    expect(t.store.getState().revision).toBe(5);
    expect(t.store.getState().tasks.a).toBeDefined();
    t.store.getState().applySnapshot(snapshot(6, { tasks: [] }));
    expect(t.store.getState().revision).toBe(6);
    expect(t.store.getState().tasks).toEqual({});
  });

  it('keeps the selection and the open detail only while the task exists', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' }), task({ id: 'b' })] }));
    t.store.getState().openDetail('a');
    t.store.getState().applySnapshot(snapshot(2, { tasks: [task({ id: 'a' })] }));
    expect(t.store.getState()).toMatchObject({ selectedId: 'a', detailOpen: true });
    t.store.getState().applySnapshot(snapshot(3, { tasks: [task({ id: 'b' })] }));
    expect(t.store.getState()).toMatchObject({ selectedId: null, detailOpen: false });
  });

  it('keeps the held lists, account and conflicts while a snapshot repeats them, and takes changed ones', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists: [list('a'), list('b')] }));
    const held = t.store.getState();
    t.store.getState().applySnapshot(snapshot(2, { lists: [list('b'), list('a')] }));
    expect(t.store.getState().lists).toBe(held.lists);
    expect(t.store.getState().account).toBe(held.account);
    expect(t.store.getState().conflicts).toBe(held.conflicts);
    t.store.getState().applySnapshot(snapshot(3, { lists: [list('a', { name: 'Renamed' }), list('b')] }));
    expect(t.store.getState().lists).not.toBe(held.lists);
    expect(t.store.getState().lists.find((l) => l.id === 'a')!.name).toBe('Renamed');
  });

  it('sorts the lists and takes the account and last sync', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists: [list('z', { name: 'Zed' }), list('a', { name: 'Alpha', order: 3 })], lastSync: '2026-01-01T00:00:00Z' }));
    expect(t.store.getState().lists.map((l) => l.id)).toEqual(['a', 'z']);
    expect(t.store.getState().lastSync).toBe('2026-01-01T00:00:00Z');
    expect(t.store.getState().account?.username).toBe('alice');
  });

  it('no conflict toast for conflicts present at start; then one per new conflict, with "Choose" opening the dialog', async () => {
    const t = makeStore();
    const c = (id: string, summary: string): ConflictView => ({ id, listId: 'L1', mine: task({ summary }), theirs: null, at: 'x' });
    await started(t, snapshot(1, { conflicts: [c('old', 'Old')] }));
    expect(t.toasts.shown).toEqual([]);
    t.store.getState().applySnapshot(snapshot(2, { conflicts: [c('old', 'Old'), c('new', 'Pay rent')] }));
    expect(t.toasts.last()).toMatchObject({ kind: 'warning', title: '“Pay rent” was changed on two devices', options: { description: 'Choose which version to keep.' } });
    t.toasts.last()!.options!.action!.onClick();
    expect(t.store.getState().conflictsOpen).toBe(true);
    t.store.getState().applySnapshot(snapshot(3, { conflicts: [c('old', 'Old'), c('new', 'Pay rent'), c('n2', 'A'), c('n3', 'B')] }));
    expect(t.toasts.last()!.title).toBe('Tasks were changed on two devices');
    expect(t.toasts.shown).toHaveLength(2);
    t.store.getState().applySnapshot(snapshot(4, { conflicts: [] }));
    expect(t.store.getState().conflictsOpen).toBe(false);
  });

  it('reads an absent conflicts member as none', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const bare = snapshot(2);
    delete (bare as Partial<typeof bare>).conflicts;
    t.store.getState().applySnapshot(bare);
    expect(t.store.getState().conflicts).toEqual([]);
  });
});

describe('edits shown here', () => {
  const summaryOfA = (t: TestStore) => t.store.getState().tasks.a!.summary;

  it('an edit stays shown over changes older than its answer; the answered revision shows the store record', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'old' }), task({ id: 'b' })] }));
    const done = t.store.getState().updateTask('a', { summary: 'mine' });
    await t.events.emit('changes', changes(5, 7, { tasks: [task({ id: 'a', summary: 'event' }), task({ id: 'b', summary: 'b7' })] }));
    expect(t.store.getState()).toMatchObject({ revision: 7, edits: { a: { until: null, stored: { summary: 'event' } } } });
    expect(summaryOfA(t)).toBe('mine');
    expect(t.store.getState().tasks.b!.summary).toBe('b7');
    await t.events.emit('changes', changes(7, 8, { tasks: [task({ id: 'a', summary: 'stored' })] }));
    expect(summaryOfA(t)).toBe('mine');
    await t.fake.answer('update_task', { task: task({ id: 'a', summary: 'answer' }), revision: 8, advancedTo: null });
    expect(await done).toBe(true);
    expect(t.store.getState()).toMatchObject({ revision: 8, edits: {}, inflight: 0 });
    expect(summaryOfA(t)).toBe('stored');
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(1);
  });

  it('an edit typed while an earlier one is in flight is never shown going back', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'zero' })] }));
    const shown: string[] = [];
    const unsubscribe = t.store.subscribe((s) => shown.push(s.tasks.a!.summary));
    const first = t.store.getState().updateTask('a', { summary: 'one' });
    const second = t.store.getState().updateTask('a', { summary: 'two' });
    await t.events.emit('changes', changes(5, 6, { tasks: [task({ id: 'a', summary: 'one' })] }));
    await t.fake.answer('update_task', { task: task({ id: 'a', summary: 'one' }), revision: 6, advancedTo: null });
    await first;
    expect(summaryOfA(t)).toBe('two');
    await t.events.emit('changes', changes(6, 7, { tasks: [task({ id: 'a', summary: 'two' })] }));
    await t.fake.answer('update_task', { task: task({ id: 'a', summary: 'two' }), revision: 7, advancedTo: null });
    await second;
    unsubscribe();
    expect(new Set(shown.slice(shown.indexOf('two')))).toEqual(new Set(['two']));
    expect(t.store.getState()).toMatchObject({ revision: 7, edits: {} });
    expect(t.store.getState().tasks.a!.pending).toBe(false);
  });

  it('an answer naming a revision the page missed reads the whole snapshot, then shows it', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'old' })] }));
    const done = t.store.getState().updateTask('a', { summary: 'mine' });
    await t.fake.answer('update_task', { task: task({ id: 'a', summary: 'mine' }), revision: 6, advancedTo: null });
    expect(summaryOfA(t)).toBe('mine');
    expect(t.store.getState().edits.a).toMatchObject({ until: 6 });
    await t.fake.answer('get_snapshot', snapshot(6, { tasks: [task({ id: 'a', summary: 'as stored' })] }));
    expect(await done).toBe(true);
    expect(summaryOfA(t)).toBe('as stored');
    expect(t.store.getState().edits).toEqual({});
  });

  it('an answer at a revision the page holds already ends the edit at once; a refusal shows the record changes brought meanwhile', async () => {
    const t = makeStore();
    await started(t, snapshot(9, { tasks: [task({ id: 'a', summary: 'nine' })] }));
    const answered = t.store.getState().updateTask('a', { summary: 'mine' });
    await t.fake.answer('update_task', { task: task({ id: 'a', summary: 'mine' }), revision: 4, advancedTo: null });
    expect(await answered).toBe(true);
    expect(summaryOfA(t)).toBe('nine');
    const refused = t.store.getState().updateTask('a', { summary: 'again' });
    await t.events.emit('changes', changes(9, 10, { tasks: [task({ id: 'a', summary: 'ten' })] }));
    await t.fake.fail('update_task', '“Shared” is read-only');
    expect(await refused).toBe(false);
    expect(summaryOfA(t)).toBe('ten');
  });

  it('a task removed while shown as edited is gone once its last edit ends, however often it was edited', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'zero' })] }));
    const first = t.store.getState().updateTask('a', { summary: 'one' });
    await t.events.emit('changes', changes(5, 6, { removed: ['a'] }));
    expect(summaryOfA(t)).toBe('one');
    const second = t.store.getState().updateTask('a', { summary: 'two' });
    await t.fake.fail('update_task', 'This task no longer exists');
    expect(summaryOfA(t)).toBe('two');
    await t.fake.fail('update_task', 'This task no longer exists');
    expect([await first, await second]).toEqual([false, false]);
    expect(t.store.getState().tasks.a).toBeUndefined();
    expect(t.store.getState().edits).toEqual({});
  });

  it('two held update_tasks answered newest first: the newer one finds a gap and reads the snapshot, the older one is dropped', async () => {
    const t = makeStore();
    await started(t, snapshot(5, { tasks: [task({ id: 'a', summary: 'zero' })] }));
    const first = t.store.getState().updateTasks([{ id: 'a', patch: { summary: 'one' } }]);
    const second = t.store.getState().updateTasks([{ id: 'a', patch: { summary: 'two' } }]);
    const [older, newer] = t.fake.callsOf('update_tasks');
    newer!.resolve(changes(6, 7, { tasks: [task({ id: 'a', summary: 'two' })] }));
    await flush();
    await t.fake.answer('get_snapshot', snapshot(7, { tasks: [task({ id: 'a', summary: 'two' })] }));
    await second;
    older!.resolve(changes(5, 6, { tasks: [task({ id: 'a', summary: 'one' })] }));
    await first;
    expect(t.store.getState().revision).toBe(7);
    expect(t.store.getState().tasks.a!.summary).toBe('two');
  });

  it('update_tasks: a task the store left unchanged shows its record again, a changed one the answer', async () => {
    const t = makeStore();
    const [a, b] = [task({ id: 'a', summary: 'A' }), task({ id: 'b', summary: 'B' })];
    await started(t, snapshot(5, { tasks: [a, b] }));
    const done = t.store.getState().updateTasks([
      { id: 'a', patch: { summary: 'A2' } },
      { id: 'b', patch: { summary: 'B' } },
    ]);
    expect(t.store.getState().tasks.b!.pending).toBe(true);
    await t.fake.answer('update_tasks', changes(5, 6, { tasks: [task({ id: 'a', summary: 'A2', pending: true })] }));
    await done;
    expect(t.store.getState().tasks.b).toBe(b);
    expect(t.store.getState().tasks.a).toMatchObject({ summary: 'A2', pending: true });
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { task } from '@/logic/test-tasks';
import { local } from '@/logic/test-zone';
import { answerTask, changes, flush, makeStore, snapshot, started } from './test-support';

const NOW = local(2026, 6, 10, 9, 30);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe('deleteTasks and undo', () => {
  it('deletes two tasks with "Undo" for 6 s, restores them once, and a second undo does nothing', async () => {
    const t = makeStore();
    const [a, b] = [task({ id: 'a' }), task({ id: 'b' })];
    await started(t, snapshot(1, { tasks: [a, b] }));
    const deleting = t.store.getState().deleteTasks(['a', 'b', 'unknown']);
    expect(Object.keys(t.store.getState().tasks)).toEqual(['a', 'b']);
    expect(t.fake.next('delete_tasks').args).toStrictEqual({ ids: ['a', 'b', 'unknown'] });
    // The toast is up before the answer.
    const deleted = t.toasts.last()!;
    expect(deleted).toMatchObject({ title: 'Deleted 2 tasks', options: { duration: 6000, action: { label: 'Undo' } } });
    await t.fake.answer('delete_tasks', { token: 7, changes: changes(1, 2, { removed: ['a', 'b'] }) });
    await deleting;
    expect(t.store.getState().tasks).toEqual({});
    expect(t.store.getState().lastUndo).toEqual({ token: 7, label: '2 tasks' });
    expect(t.toasts.shown).toHaveLength(1);

    deleted.options!.action!.onClick();
    await flush();
    expect(t.store.getState().lastUndo).toBeNull();
    expect(t.fake.next('undo_delete').args).toStrictEqual({ token: 7 });
    await t.fake.answer('undo_delete', changes(2, 3, { tasks: [a, b] }));
    expect(t.toasts.last()).toMatchObject({ kind: 'success', title: 'Restored 2 tasks' });
    await t.store.getState().undo();
    expect(t.fake.callsOf('undo_delete')).toHaveLength(1);
  });

  it.each([
    ['', 'Deleted “Untitled task”'],
    ['Pay rent', 'Deleted “Pay rent”'],
  ])('one task titled %j', async (summary, title) => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', summary })] }));
    const deleting = t.store.getState().deleteTasks(['a']);
    await t.fake.answer('delete_tasks', { token: 1, changes: changes(1, 2, { removed: ['a'] }) });
    await deleting;
    expect(t.toasts.last()!.title).toBe(title);
  });

  it('an Undo clicked before the answer undoes the deletion once the answer is in', async () => {
    const t = makeStore();
    const a = task({ id: 'a' });
    await started(t, snapshot(1, { tasks: [a] }));
    const deleting = t.store.getState().deleteTasks(['a']);
    t.toasts.last()!.options!.action!.onClick();
    await flush();
    expect(t.fake.callsOf('undo_delete')).toEqual([]);
    await t.fake.answer('delete_tasks', { token: 4, changes: changes(1, 2, { removed: ['a'] }) });
    await deleting;
    expect(t.fake.next('undo_delete').args).toStrictEqual({ token: 4 });
    await t.fake.answer('undo_delete', changes(2, 3, { tasks: [a] }));
    expect(Object.keys(t.store.getState().tasks)).toEqual(['a']);
  });

  it('an older deletion\'s Undo does not undo a later one', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' }), task({ id: 'b' })] }));
    const first = t.store.getState().deleteTasks(['a']);
    await t.fake.answer('delete_tasks', { token: 1, changes: changes(1, 2, { removed: ['a'] }) });
    await first;
    const older = t.toasts.last()!;
    const second = t.store.getState().deleteTasks(['b']);
    await t.fake.answer('delete_tasks', { token: 2, changes: changes(2, 3, { removed: ['b'] }) });
    await second;
    older.options!.action!.onClick();
    await flush();
    expect(t.fake.callsOf('undo_delete')).toEqual([]);
    expect(t.store.getState().lastUndo).toEqual({ token: 2, label: '“b”' });
  });

  it('a failed deletion puts its text in the toast\'s place, and its Undo does nothing', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' })] }));
    const deleting = t.store.getState().deleteTasks(['a']);
    const deleted = t.toasts.last()!;
    await t.fake.fail('delete_tasks', 'The list is read-only');
    await deleting;
    expect(t.toasts.last()).toMatchObject({ kind: 'error', title: 'The list is read-only', options: { id: deleted.options!.id } });
    deleted.options!.action!.onClick();
    await flush();
    expect(t.fake.callsOf('undo_delete')).toEqual([]);
    expect(Object.keys(t.store.getState().tasks)).toEqual(['a']);
  });

  it('unknown ids only: nothing is sent', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    await t.store.getState().deleteTasks(['x']);
    expect(t.fake.callsOf('delete_tasks')).toEqual([]);
  });

  it('a failed undo shows the text and the deletion can no longer be undone', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    t.store.setState({ lastUndo: { token: 3, label: '“a”' } });
    const undoing = t.store.getState().undo();
    await t.fake.fail('undo_delete', 'Nothing to restore');
    await undoing;
    expect(t.store.getState().lastUndo).toBeNull();
    expect(t.toasts.titles()).toEqual(['Nothing to restore']);
  });
});

describe('snooze', () => {
  const until = local(2026, 6, 11, 9, 0);
  const untilText = until.toISOString().replace('.000Z', 'Z');

  it('clears the selection of the snoozed task, sends only snoozedUntil, and offers an undo to no snooze', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', summary: '' })] }));
    t.store.getState().openDetail('a');
    const snoozing = t.store.getState().snooze('a', until);
    expect(t.store.getState()).toMatchObject({ selectedId: null, detailOpen: false });
    expect(t.fake.next('update_task').args).toStrictEqual({ id: 'a', patch: { snoozedUntil: untilText } });
    await answerTask(t, 'update_task', { task: task({ id: 'a', snoozedUntil: untilText }), revision: 2, advancedTo: null });
    await snoozing;
    const shown = t.toasts.last()!;
    expect(shown).toMatchObject({ title: 'Snoozed until tomorrow 09:00', options: { description: 'Untitled task', action: { label: 'Undo' } } });
    shown.options!.action!.onClick();
    expect(t.fake.next('update_task').args).toStrictEqual({ id: 'a', patch: { snoozedUntil: null } });
  });

  it('keeps another selection; the undo sends the previous time', async () => {
    const t = makeStore();
    const before = '2026-06-10T12:00:00Z';
    await started(t, snapshot(1, { tasks: [task({ id: 'a', summary: 'Call', snoozedUntil: before }), task({ id: 'b' })] }));
    t.store.getState().select('b');
    const snoozing = t.store.getState().snooze('a', until);
    await answerTask(t, 'update_task', { task: task({ id: 'a' }), revision: 2, advancedTo: null });
    await snoozing;
    expect(t.store.getState().selectedId).toBe('b');
    expect(t.toasts.last()!.options!.description).toBe('Call');
    t.toasts.last()!.options!.action!.onClick();
    expect(t.fake.next('update_task').args).toStrictEqual({ id: 'a', patch: { snoozedUntil: before } });
  });

  it('no toast after ending a snooze or after a failure', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', snoozedUntil: '2026-06-11T07:00:00Z' })] }));
    t.store.getState().select('a');
    const ending = t.store.getState().snooze('a', null);
    expect(t.store.getState().selectedId).toBe('a');
    await answerTask(t, 'update_task', { task: task({ id: 'a' }), revision: 2, advancedTo: null });
    await ending;
    expect(t.toasts.shown).toEqual([]);
    const failing = t.store.getState().snooze('a', until);
    await t.fake.fail('update_task', 'This task no longer exists');
    await failing;
    expect(t.toasts.shown.map((s) => s.kind)).toEqual(['error']);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TaskPatch } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import { local } from '@/logic/test-zone';
import { changeTitle, undoPatchOf } from './change-undo';
import { applyPatchLocally } from './task-actions';
import { answerTask, changes, list, makeStore, snapshot, started } from './test-support';

const NOW = local(2026, 6, 10, 9, 30);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe('applyPatchLocally', () => {
  const plain = task({ id: 'a', summary: 's', description: 'd' });
  const repeating = task({ id: 'r', rrule: 'FREQ=DAILY' });
  it.each<[string, typeof plain, TaskPatch, Partial<typeof plain>]>([
    ['summary', plain, { summary: 'x' }, { summary: 'x' }],
    ['description null becomes empty', plain, { description: null }, { description: '' }],
    ['due removed', task({ due: '2026-06-10' }), { due: null }, { due: null }],
    ['categories and reminders', plain, { categories: ['a'], reminders: [{ at: '2026-06-10T10:00:00Z' }] }, { categories: ['a'], reminders: [{ at: '2026-06-10T10:00:00Z' }] }],
    ['completing', plain, { status: 'completed' }, { status: 'completed', completed: true, completedAt: NOW.toISOString() }],
    ['cancelling', plain, { status: 'cancelled' }, { status: 'cancelled', completed: true }],
    ['reopening', task({ status: 'completed', completedAt: 'x' }), { status: 'needs-action' }, { status: 'needs-action', completed: false, completedAt: null }],
    ['completing a repeating task waits', repeating, { status: 'completed' }, { status: 'needs-action', completed: false }],
    ['cancelling a repeating task waits', repeating, { status: 'cancelled' }, { status: 'needs-action', completed: false }],
    ['a repeating task may start', repeating, { status: 'in-process' }, { status: 'in-process' }],
    ['planning waits for the answer', plain, { planned: '2026-06-10T08:00:00Z', plannedMinutes: 30, snoozedUntil: '2026-06-11T07:00:00Z' }, { planned: null, plannedMinutes: null, snoozedUntil: null }],
  ])('%s', (_name, before, patch, expected) => {
    const after = applyPatchLocally(before, patch, new Date());
    expect(after).toMatchObject({ ...expected, pending: true });
    expect(after).not.toBe(before);
  });
});

describe('updateTask', () => {
  it('shows the edit at once; a failure puts back the very object and shows the native text', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', summary: 'old' })] }));
    const before = t.store.getState().tasks.a;
    const done = t.store.getState().updateTask('a', { summary: 'new' });
    expect(t.store.getState().tasks.a).toMatchObject({ summary: 'new', pending: true });
    await t.fake.fail('update_task', 'A task needs a title');
    expect(await done).toBe(false);
    expect(t.store.getState().tasks.a).toBe(before);
    expect(t.toasts.shown).toEqual([{ kind: 'error', title: 'A task needs a title', options: undefined }]);
  });

  it('answers false for an unknown id and sends nothing', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    expect(await t.store.getState().updateTask('nope', { summary: 'x' })).toBe(false);
    expect(t.fake.callsOf('update_task')).toEqual([]);
  });

  it('sends exactly the patch and keeps the larger revision', async () => {
    const t = makeStore();
    await started(t, snapshot(9, { tasks: [task({ id: 'a' })] }));
    const held = t.store.getState().tasks.a;
    const done = t.store.getState().updateTask('a', { due: null });
    expect(t.fake.next('update_task').args).toStrictEqual({ id: 'a', patch: { due: null } });
    await t.fake.answer('update_task', { task: task({ id: 'a', summary: 'back' }), revision: 4, advancedTo: null });
    expect(await done).toBe(true);
    expect(t.store.getState().revision).toBe(9);
    // The page holds a newer revision than the answer's: the store's record there shows.
    expect(t.store.getState().tasks.a).toBe(held);
  });

  it.each([
    ['2026-06-11', 'Repeats — next due Tomorrow'],
    ['2026-06-10T15:00:00', 'Repeats — next due Today 15:00'],
    ['not a date', 'Repeats — next due not a date'],
  ])('a completed repeating task stays open until the answer (%s)', async (advancedTo, toast) => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'r', rrule: 'FREQ=DAILY', due: '2026-06-10' })] }));
    const done = t.store.getState().toggleComplete('r');
    expect(t.store.getState().tasks.r).toMatchObject({ status: 'needs-action', completed: false });
    await answerTask(t, 'update_task', { task: task({ id: 'r', rrule: 'FREQ=DAILY', due: '2026-06-11' }), revision: 2, advancedTo });
    expect(await done).toBe(true);
    expect(t.store.getState().tasks.r!.due).toBe('2026-06-11');
    expect(t.toasts.shown).toEqual([{ kind: 'success', title: toast, options: undefined }]);
  });

  it.each<[string, Parameters<typeof task>[0], TaskPatch, string | null, string, TaskPatch]>([
    ['a priority', { priority: 0 }, { priority: 1 }, null, 'Priority High', { priority: 0 }],
    ['a due day', { due: '2026-06-14' }, { due: '2026-06-11' }, null, 'Due tomorrow', { due: '2026-06-14' }],
    ['no due day before', { due: null }, { due: '2026-06-10' }, null, 'Due today', { due: null }],
    ['in progress', { status: 'needs-action' }, { status: 'in-process' }, null, 'In progress', { status: 'needs-action' }],
    ['done', { status: 'needs-action' }, { status: 'completed' }, null, 'Marked as done', { status: 'needs-action' }],
    [
      'a repeating task moved on',
      { rrule: 'FREQ=DAILY;COUNT=3', due: '2026-06-10', start: null, status: 'needs-action' },
      { status: 'completed' },
      '2026-06-11',
      'Repeats — next due Tomorrow',
      { status: 'needs-action', due: '2026-06-10', start: null, rrule: 'FREQ=DAILY;COUNT=3' },
    ],
  ])('an announced change (%s) is told once, with Undo sending back what it replaced', async (_name, fields, patch, advancedTo, title, undo) => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', summary: 'Call', ...fields })] }));
    const done = t.store.getState().updateTask('a', patch, { announce: true });
    expect(t.toasts.shown).toEqual([]);
    await answerTask(t, 'update_task', { task: Object.assign(task({ id: 'a', summary: 'Call', ...fields }), patch), revision: 2, advancedTo });
    expect(await done).toBe(true);
    expect(t.toasts.shown).toEqual([{ kind: 'message', title, options: { description: 'Call', action: { label: 'Undo', onClick: expect.any(Function) } } }]);
    t.toasts.shown[0]!.options!.action!.onClick();
    expect(t.fake.next('update_task').args).toStrictEqual({ id: 'a', patch: undo });
  });

  it('a refused announced change shows only the refusal', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' })] }));
    const done = t.store.getState().updateTask('a', { priority: 1 }, { announce: true });
    await t.fake.fail('update_task', '“Shared” is read-only');
    expect(await done).toBe(false);
    expect(t.toasts.titles()).toEqual(['“Shared” is read-only']);
  });

  it('toggleComplete reopens a completed task', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', status: 'completed' })] }));
    void t.store.getState().toggleComplete('a');
    expect(t.fake.next('update_task').args).toStrictEqual({ id: 'a', patch: { status: 'needs-action' } });
  });
});

describe('updateTasks', () => {
  it('does nothing for no updates', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    await t.store.getState().updateTasks([]);
    expect(t.fake.callsOf('update_tasks')).toEqual([]);
  });

  it('a failure puts back the whole map held before', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' }), task({ id: 'b' })] }));
    const held = t.store.getState().tasks;
    const done = t.store.getState().updateTasks([
      { id: 'a', patch: { priority: 1 } },
      { id: 'gone', patch: { priority: 1 } },
    ]);
    expect(t.store.getState().tasks.a!.priority).toBe(1);
    expect(t.store.getState().tasks.b).toBe(held.b);
    await t.fake.fail('update_tasks', '“Shared” is read-only');
    await done;
    expect(t.store.getState().tasks).toEqual(held);
    expect(t.store.getState().tasks.a).toBe(held.a);
    expect(t.store.getState().edits).toEqual({});
    expect(t.toasts.titles()).toEqual(['“Shared” is read-only']);
  });
});

describe('createTask, moveTask, resolveConflict', () => {
  it('createTask answers the new task once the page holds it; a failure answers null with a toast', async () => {
    const t = makeStore();
    await started(t, snapshot(3));
    const created = t.store.getState().createTask('L1', { summary: 'n' });
    await answerTask(t, 'create_task', { task: task({ id: 'n', summary: 'n' }), revision: 4, advancedTo: null });
    expect((await created)?.id).toBe('n');
    expect(t.store.getState().tasks.n).toBeDefined();
    expect(t.store.getState().revision).toBe(4);
    // The changes lost on the way: the answer waits for the whole snapshot.
    const missed = t.store.getState().createTask('L1', { summary: 'm' });
    await t.fake.answer('create_task', { task: task({ id: 'm', summary: 'm' }), revision: 6, advancedTo: null });
    await t.fake.answer('get_snapshot', snapshot(6, { tasks: [task({ id: 'n', summary: 'n' }), task({ id: 'm', summary: 'm' })] }));
    expect((await missed)?.id).toBe('m');
    expect(t.store.getState().tasks.m).toBeDefined();
    const refused = t.store.getState().createTask('L1', { summary: 'x' });
    await t.fake.fail('create_task', 'This list no longer exists');
    expect(await refused).toBeNull();
    expect(t.toasts.titles()).toEqual(['This list no longer exists']);
  });

  it.each([
    ['told before the answer', true],
    ['only in the answer', false],
  ])('moving the selected task selects it under its new id in the target list (its changes %s)', async (_name, told) => {
    const t = makeStore();
    await started(t, snapshot(1, { lists: [list('L1'), list('L2')], tasks: [task({ id: 'L1/a', uid: 'a' })] }));
    t.store.getState().select('L1/a');
    const done = t.store.getState().moveTask('L1/a', 'L2');
    const moved = changes(1, 2, { lists: [list('L1'), list('L2')], tasks: [task({ id: 'L2/a', uid: 'a', listId: 'L2' })], removed: ['L1/a'] });
    if (told) await t.events.emit('changes', moved);
    await t.fake.answer('move_task', moved);
    await done;
    expect(t.store.getState().selectedId).toBe('L2/a');
  });

  it('resolveConflict applies the answer; a failure is a toast', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const done = t.store.getState().resolveConflict('a', { keep: 'mine' });
    expect(t.fake.next('resolve_conflict').args).toStrictEqual({ id: 'a', resolution: { keep: 'mine' } });
    await t.fake.answer('resolve_conflict', changes(1, 2));
    await done;
    expect(t.store.getState().revision).toBe(2);
    const failed = t.store.getState().resolveConflict('a', { keep: 'theirs' });
    await t.fake.fail('resolve_conflict', 'This task no longer exists');
    await failed;
    expect(t.toasts.titles()).toEqual(['This task no longer exists']);
  });
});

describe('changeTitle and undoPatchOf', () => {
  it.each<[TaskPatch, string]>([
    [{ status: 'cancelled' }, 'Cancelled'],
    [{ status: 'needs-action' }, 'Marked as not done'],
    [{ priority: 5 }, 'Priority Medium'],
    [{ priority: 0 }, 'Priority None'],
    [{ due: null }, 'No due date'],
    [{ due: '2026-06-12' }, 'Due Friday'],
    [{ start: '2026-06-11' }, 'Starts tomorrow'],
    [{ start: null }, 'No start date'],
  ])('%j reads %s', (patch, title) => {
    expect(changeTitle(patch, NOW)).toBe(title);
  });

  it('an empty description comes back as null; a field the task lacks as null', () => {
    expect(undoPatchOf(task({ description: '' }), { description: 'x', due: '2026-06-10' }, false)).toStrictEqual({ description: null, due: null });
  });
});

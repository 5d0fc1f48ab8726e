// The fake backend itself: later screens' tests lean on these behaviours.
import { describe, expect, it } from 'vitest';
import type { Changes } from '../../../src/bridge/records';
import { FakeBackend } from './fake-backend';
import { INBOX, makeFixture, makeTask, SHARED, WORK } from './fixture';

const now = () => new Date('2026-06-10T10:00:00Z');

function backendWith(...tasks: ReturnType<typeof makeTask>[]) {
  return new FakeBackend(makeFixture({ tasks }), now);
}

describe('FakeBackend', () => {
  it('applies a patch field by field: null removes a three-state field and leaves a two-state one', async () => {
    const task = makeTask({ due: '2026-06-11', summary: 'Old', priority: 5, description: 'notes' });
    const backend = backendWith(task);
    const result = (await backend.call(
      'update_task',
      { id: task.id, patch: { due: null, summary: null, priority: 12, description: 'kept  ' } },
      'main',
    )) as { task: typeof task; revision: number; advancedTo: null };
    expect(result.task).toMatchObject({ due: null, summary: 'Old', priority: 9, description: 'kept', pending: true, modified: '2026-06-10T10:00:00Z' });
    expect(result.revision).toBe(2);
    expect(result.advancedTo).toBeNull();
  });

  it.each([
    ['a read-only list', SHARED, '“Shared” is read-only'],
    ['an unknown id', null, 'This task no longer exists'],
  ])('refuses an edit in %s and changes nothing', async (_name, listId, text) => {
    const task = makeTask({ listId: listId ?? INBOX });
    const backend = backendWith(task);
    const id = listId ? task.id : `${INBOX}missing.ics`;
    await expect(backend.call('update_task', { id, patch: { summary: 'x' } }, 'main')).rejects.toThrow(text);
    expect(backend.store.snapshot().revision).toBe(1);
  });

  it('creates with a trimmed title, refuses a blank one before looking at the list', async () => {
    const backend = backendWith();
    await expect(backend.call('create_task', { listId: '/nowhere/', task: { summary: '  ' } }, 'main')).rejects.toThrow('A task needs a title');
    const created = (await backend.call('create_task', { listId: WORK, task: { summary: ' a b ', due: '2026-06-12' } }, 'main')) as {
      task: { id: string; summary: string; due: string; pending: boolean };
    };
    expect(created.task).toMatchObject({ summary: 'a b', due: '2026-06-12', pending: true });
    expect(created.task.id).toMatch(new RegExp(`^${WORK}[0-9A-F-]{36}\\.ics$`));
  });

  it('deletes a task with its subtasks and undoes once', async () => {
    const parent = makeTask({ uid: 'P' });
    const child = makeTask({ uid: 'C', parentUid: 'P', listId: WORK });
    const backend = backendWith(parent, child);
    const { token, changes } = (await backend.call('delete_tasks', { ids: [parent.id] }, 'main')) as { token: number; changes: Changes };
    expect(changes).toMatchObject({ from: 1, to: 2, tasks: [], pending: 2 });
    expect(changes.removed.sort()).toEqual([parent.id, child.id].sort());
    expect(backend.store.snapshot().tasks).toEqual([]);
    const restored = (await backend.call('undo_delete', { token }, 'main')) as Changes;
    expect(restored).toMatchObject({ from: 2, to: 3, removed: [] });
    expect(restored.tasks.map((t) => t.id).sort()).toEqual([parent.id, child.id].sort());
    // Changes from before the deletion: the tasks came back unchanged in between, so no removal is told.
    expect(backend.store.changesSince(1)).toMatchObject({ from: 1, to: 3, removed: [] });
    expect(backend.store.changesSince(3)).toMatchObject({ tasks: [], removed: [] });
    await expect(backend.call('undo_delete', { token }, 'main')).rejects.toThrow('Nothing to undo');
  });

  // Each: a call the native bridge refuses before the body runs, and its text there.
  const refusals: [string, Record<string, unknown>, string][] = [
    ['login_start', {}, 'Command login_start not found'],
    ['Get_snapshot', {}, 'Command Get_snapshot not found'],
    ['update_task', { patch: {} }, 'Command update_task is missing the required argument "id"'],
    ['update_task', { id: null, patch: {} }, 'Invalid argument "id" for command update_task: invalid type: null, expected a string'],
    ['move_task', { id: 5, listId: 'x' }, 'Invalid argument "id" for command move_task: invalid type: integer `5`, expected a string'],
    ['move_task', { id: 'x' }, 'Command move_task is missing the required argument "listId"'],
    ['suspend_shortcut', { suspend: 'yes' }, 'Invalid argument "suspend" for command suspend_shortcut: invalid type: string "yes", expected a boolean'],
    ['undo_delete', { token: '1' }, 'Invalid argument "token" for command undo_delete: invalid type: string "1", expected u64'],
    ['undo_delete', { token: -1 }, 'Invalid argument "token" for command undo_delete: invalid value: integer `-1`, expected u64'],
    ['reminder_action', { uid: 'U', action: 'snooze', minutes: true }, 'Invalid argument "minutes" for command reminder_action: invalid type: boolean `true`, expected u32'],
    ['delete_tasks', { ids: 'a' }, 'Invalid argument "ids" for command delete_tasks: invalid type: string "a", expected a sequence'],
    ['delete_tasks', { ids: ['a', 5] }, 'Invalid argument "ids" for command delete_tasks: invalid type: integer `5`, expected a string'],
    ['connect', { args: [] }, 'Invalid argument "args" for command connect: invalid type: sequence, expected an object with serverUrl, username and password'],
    ['create_task', { listId: 'l', task: 'x' }, 'Invalid argument "task" for command create_task: invalid type: string "x", expected an object describing the new task'],
    ['update_tasks', { updates: {} }, 'Invalid argument "updates" for command update_tasks: invalid type: map, expected a sequence'],
    ['resolve_conflict', { id: 'x', resolution: null }, 'Invalid argument "resolution" for command resolve_conflict: invalid type: null, expected an object with keep: mine, theirs or merge'],
    ['update_settings', { patch: 7 }, 'Invalid argument "patch" for command update_settings: invalid type: integer `7`, expected an object of settings changes'],
    // A record's keys as its field list declares them (argumentRecords).
    ['update_tasks', { updates: [{ id: '/t.ics' }] }, 'Invalid argument "updates" for command update_tasks: missing field `patch`'],
    ['update_tasks', { updates: [{ id: '/t.ics', patch: {} }, { patch: {} }] }, 'Invalid argument "updates" for command update_tasks: missing field `id`'],
    ['connect', { args: { serverUrl: 'x', password: 'p' } }, 'Invalid argument "args" for command connect: missing field `username`'],
  ];

  it.each(refusals)('refuses %s %j with the native text', async (command, args, text) => {
    const backend = backendWith();
    await expect(backend.call(command, args, 'main')).rejects.toThrow(text);
    // The store was not reached.
    expect(backend.store.revision).toBe(1);
  });

  it('takes null and an absent key alike for a nullable argument', async () => {
    const backend = backendWith();
    await expect(backend.call('reminder_action', { uid: 'U', action: 'done', minutes: null }, 'main')).resolves.toBeNull();
    await expect(backend.call('reminder_action', { uid: 'U', action: 'done' }, 'main')).resolves.toBeNull();
  });

  it('takes scripted answers, failures and holds, in order, and records every call', async () => {
    const backend = backendWith();
    backend.answerNext('sync_now', { snapshot: null, notices: ['n'], error: null }).failNext('sync_now', 'offline');
    const hold = backend.holdNext('get_status');
    await expect(backend.call('sync_now', {}, 'main')).resolves.toMatchObject({ notices: ['n'] });
    await expect(backend.call('sync_now', {}, 'main')).rejects.toThrow('offline');
    let answered = false;
    const status = backend.call('get_status', {}, 'main').then((s) => ((answered = true), s));
    await hold.arrived;
    await Promise.resolve();
    expect(answered).toBe(false);
    hold.release();
    await expect(status).resolves.toMatchObject({ state: 'idle' });
    expect(backend.calls.map((c) => c.command)).toEqual(['sync_now', 'sync_now', 'get_status']);
  });

  it('scripts the updater and the version like commands', async () => {
    const backend = backendWith();
    backend.updater.check = { version: '1.1.0' };
    await expect(backend.call('updater:check', {}, 'main')).resolves.toEqual({ version: '1.1.0' });
    backend.failNext('updater:install', 'signature mismatch');
    await expect(backend.call('updater:install', {}, 'main')).rejects.toThrow('signature mismatch');
    await expect(backend.call('app:version', {}, 'main')).resolves.toBe('1.0.0');
  });
});

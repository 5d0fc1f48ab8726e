import { describe, expect, it } from 'vitest';
import { createBackendApi, type BackendApi } from './backend-api';

// Each row: a call of the table and the command with the exact argument object it must send.
const task = { summary: 'a b' };
const rows: [string, (api: BackendApi) => Promise<unknown>, string, Record<string, unknown>][] = [
  ['getSnapshot', (a) => a.getSnapshot(), 'get_snapshot', {}],
  ['getStatus', (a) => a.getStatus(), 'get_status', {}],
  [
    'connect',
    (a) => a.connect({ serverUrl: ' https://x ', username: 'u', password: 'p', acceptInvalidCerts: false }),
    'connect',
    { args: { serverUrl: ' https://x ', username: 'u', password: 'p', acceptInvalidCerts: false } },
  ],
  ['signOut', (a) => a.signOut(), 'sign_out', {}],
  ['syncNow', (a) => a.syncNow(), 'sync_now', {}],
  ['createTask', (a) => a.createTask('/l/', task), 'create_task', { listId: '/l/', task }],
  [
    'updateTask keeps nulls',
    (a) => a.updateTask('/l/1.ics', { due: null, description: null }),
    'update_task',
    { id: '/l/1.ics', patch: { due: null, description: null } },
  ],
  [
    'updateTasks',
    (a) => a.updateTasks([{ id: '/l/1.ics', patch: { sortOrder: 3 } }]),
    'update_tasks',
    { updates: [{ id: '/l/1.ics', patch: { sortOrder: 3 } }] },
  ],
  ['moveTask', (a) => a.moveTask('/l/1.ics', '/m/'), 'move_task', { id: '/l/1.ics', listId: '/m/' }],
  ['deleteTasks', (a) => a.deleteTasks(['/l/1.ics']), 'delete_tasks', { ids: ['/l/1.ics'] }],
  ['undoDelete', (a) => a.undoDelete(7), 'undo_delete', { token: 7 }],
  [
    'resolveConflict',
    (a) => a.resolveConflict('/l/1.ics', { keep: 'merge', patch: { rrule: null } }),
    'resolve_conflict',
    { id: '/l/1.ics', resolution: { keep: 'merge', patch: { rrule: null } } },
  ],
  ['getEvents', (a) => a.getEvents('2026-03-01', '2026-03-02'), 'get_events', { from: '2026-03-01', to: '2026-03-02' }],
  ['taskHistory', (a) => a.taskHistory('/l/1.ics'), 'task_history', { id: '/l/1.ics' }],
  ['createList', (a) => a.createList('Home', null), 'create_list', { name: 'Home', color: null }],
  ['updateList', (a) => a.updateList('/l/', null, '#3B82F6'), 'update_list', { id: '/l/', name: null, color: '#3B82F6' }],
  ['deleteList', (a) => a.deleteList('/l/'), 'delete_list', { id: '/l/' }],
  ['prepareForUpdate', (a) => a.prepareForUpdate(), 'prepare_for_update', {}],
  ['updatesSupported', (a) => a.updatesSupported(), 'updates_supported', {}],
  ['getSettings', (a) => a.getSettings(), 'get_settings', {}],
  [
    'updateSettings',
    (a) => a.updateSettings({ quickAddShortcut: null }),
    'update_settings',
    { patch: { quickAddShortcut: null } },
  ],
  ['suspendShortcut', (a) => a.suspendShortcut(true), 'suspend_shortcut', { suspend: true }],
  ['openLink', (a) => a.openLink('https://example.org'), 'open_link', { url: 'https://example.org' }],
  ['reminderAction without minutes', (a) => a.reminderAction('U1', 'done'), 'reminder_action', { uid: 'U1', action: 'done' }],
  [
    'reminderAction with minutes',
    (a) => a.reminderAction('U1', 'snooze', 10),
    'reminder_action',
    { uid: 'U1', action: 'snooze', minutes: 10 },
  ],
  ['testNotification', (a) => a.testNotification(), 'test_notification', {}],
  ['hideQuickAdd', (a) => a.hideQuickAdd(), 'hide_quick_add', {}],
  ['quitApp', (a) => a.quitApp(), 'quit_app', {}],
];

describe('BackendApi', () => {
  it.each(rows)('%s sends its command with the exact arguments', async (_name, run, command, args) => {
    const sent: [string, unknown][] = [];
    const api = createBackendApi(<T,>(c: string, a?: Record<string, unknown>) => {
      sent.push([c, a]);
      return Promise.resolve(null as T);
    });
    await run(api);
    expect(sent).toHaveLength(1);
    expect(sent[0]![0]).toBe(command);
    // toStrictEqual also tells a missing key from one holding undefined.
    expect(sent[0]![1]).toStrictEqual(args);
  });

  it('reminderAction without minutes has no minutes key at all', async () => {
    let args: Record<string, unknown> | undefined;
    const api = createBackendApi(<T,>(_c: string, a?: Record<string, unknown>) => {
      args = a;
      return Promise.resolve(null as T);
    });
    await api.reminderAction('U1', 'done');
    expect(Object.keys(args!)).toEqual(['uid', 'action']);
  });

  it('offers the 27 calls of the table', () => {
    const api = createBackendApi(<T,>() => Promise.resolve(null as T));
    expect(Object.keys(api)).toHaveLength(27);
  });
});

import { describe, expect, it } from 'vitest';
import type { SettingsView, SyncResult } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import { changes, flush, list, makeStore, snapshot, started, status } from './test-support';

const settings = (over: Partial<SettingsView> = {}): SettingsView => ({
  closeToTray: true,
  reminders: true,
  defaultReminder: 0,
  quickAddShortcut: 'Super+Alt+N',
  trayHintShown: false,
  launchAtLogin: false,
  shortcutError: null,
  nativeNotifications: true,
  platform: { os: 'linux', installKind: 'linux', wayland: false, tray: true, notificationActions: true, autostartError: null },
  ...over,
});

const result = (over: Partial<SyncResult> = {}): SyncResult => ({ changes: changes(1, 2), notices: [], error: null, ...over });

describe('init', () => {
  it('subscribes to "sync-status" first, the other events after the first state, and runs once', async () => {
    const t = makeStore();
    const first = t.store.getState().init();
    expect(t.store.getState().init()).toBe(first);
    await flush();
    expect(t.events.subscribed).toEqual(['sync-status']);
    expect(t.fake.calls.map((c) => c.command)).toEqual(['get_snapshot', 'get_status']);
    await t.fake.answer('get_snapshot', snapshot(3));
    await t.fake.answer('get_status', status({ pending: 2 }));
    await first;
    expect(t.store.getState()).toMatchObject({ ready: true, revision: 3, status: { pending: 2 } });
    expect(t.events.subscribed).toEqual(['sync-status', 'changes', 'notices', 'open-task', 'reminders', 'data-notice']);
    expect(t.fake.callsOf('get_settings')).toHaveLength(1);
    await t.fake.answer('get_settings', settings());
    expect(t.store.getState().settings?.closeToTray).toBe(true);
  });

  it('a run that ends right after the status answer leaves the page idle, and a manual sync runs', async () => {
    const t = makeStore();
    const init = t.store.getState().init();
    await flush();
    await t.fake.answer('get_status', status({ state: 'syncing' }));
    expect(t.store.getState().status.state).toBe('syncing');
    await t.events.emit('sync-status', status({ state: 'idle' }));
    await t.fake.answer('get_snapshot', snapshot(2));
    await init;
    expect(t.store.getState().status.state).toBe('idle');
    void t.store.getState().sync(true);
    expect(t.fake.callsOf('sync_now')).toHaveLength(1);
  });

  it('a failed get_snapshot rejects with its text and leaves the page not ready', async () => {
    const t = makeStore();
    const init = t.store.getState().init();
    await flush();
    await t.fake.fail('get_snapshot', 'The cache could not be read');
    await expect(init).rejects.toThrow('The cache could not be read');
    expect(t.store.getState().ready).toBe(false);
  });

  it('a stored view of a list that no longer exists starts in Today; the stored key is kept', async () => {
    const t = makeStore({ 'quorvel-view': '"list:/gone/"' });
    expect(t.store.getState().view).toBe('list:/gone/');
    await started(t, snapshot(1));
    expect(t.store.getState().view).toBe('today');
    expect(t.storage.getItem('quorvel-view')).toBe('"list:/gone/"');
  });

  it.each([
    ['quorvel-view', '42', 'view', 'today'],
    ['quorvel-show-completed', '"yes"', 'showCompleted', false],
    ['quorvel-sidebar', 'false', 'sidebarOpen', false],
    ['quorvel-saved-searches', '[{"id":"s","name":"n","query":"q"},{"id":1}]', 'savedSearches', [{ id: 's', name: 'n', query: 'q' }]],
    ['quorvel-sorts', 'not json', 'sorts', {}],
  ] as const)('stored %s = %s reads as %s %j', (key, text, field, value) => {
    const t = makeStore({ [key]: text });
    expect(t.store.getState()[field]).toEqual(value);
  });
});

describe('events', () => {
  it('notices are warnings of 8 s; "open-task" opens the task', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', listId: 'L1' })] }));
    await t.events.emit('notices', ['one', 'two']);
    expect(t.toasts.shown).toEqual([
      { kind: 'warning', title: 'one', options: { duration: 8000 } },
      { kind: 'warning', title: 'two', options: { duration: 8000 } },
    ]);
    await t.events.emit('open-task', 'a');
    expect(t.store.getState()).toMatchObject({ selectedId: 'a', detailOpen: true });
  });

  it('the data notice is a warning kept until it is closed', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const text = 'Your saved tasks could not be read (EOF). The file was kept as /d/tasks-cache.20250301T081500Z.corrupt.json; …';
    await t.events.emit('data-notice', text);
    expect(t.toasts.shown).toMatchObject([
      { kind: 'warning', title: text, options: { id: 'data-notice', duration: Infinity, action: { label: 'OK' } } },
    ]);
  });

  it('reminders: one toast per task id, kept until closed, with Done and Snooze 10 min; failures stay silent', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const due = { uid: 'u1', id: 'a', title: 'Pay rent', body: 'Due 09:00' };
    await t.events.emit('reminders', [due]);
    await t.events.emit('reminders', [{ ...due, body: 'Due now' }]);
    const ids = t.toasts.shown.map((s) => s.options?.id);
    expect(ids).toEqual(['reminder-u1', 'reminder-u1']);
    const shown = t.toasts.last()!;
    expect(shown).toMatchObject({ title: 'Pay rent', options: { description: 'Due now', duration: Infinity, action: { label: 'Done' }, cancel: { label: 'Snooze 10 min' } } });
    shown.options!.action!.onClick();
    shown.options!.cancel!.onClick();
    expect(t.fake.callsOf('reminder_action').map((c) => c.args)).toStrictEqual([
      { uid: 'u1', action: 'done' },
      { uid: 'u1', action: 'snooze', minutes: 10 },
    ]);
    await t.fake.fail('reminder_action', 'no');
    await t.fake.fail('reminder_action', 'no');
    expect(t.toasts.shown).toHaveLength(2);
  });
});

describe('sync', () => {
  it('does nothing while signed out or while a run is under way', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { account: null }));
    await t.store.getState().sync(true);
    t.store.setState({ account: snapshot(1).account, status: status({ state: 'syncing' }) });
    await t.store.getState().sync(true);
    expect(t.fake.callsOf('sync_now')).toEqual([]);
  });

  it('applies the answer and shows its notices', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const syncing = t.store.getState().sync();
    await t.fake.answer('sync_now', result({ changes: changes(1, 4), notices: ['pushed with changes'] }));
    await syncing;
    expect(t.store.getState().revision).toBe(4);
    expect(t.toasts.shown).toEqual([{ kind: 'warning', title: 'pushed with changes', options: { duration: 8000 } }]);
  });

  it.each([
    ['manual, offline', true, 'offline', [{ kind: 'warning', title: "Can't reach your Baikal server", options: { description: "Your changes are kept on this computer and sync automatically when it's back." } }]],
    ['manual, refused', true, 'error', [{ kind: 'error', title: 'The server said no', options: undefined }]],
    ['automatic, offline', false, 'offline', []],
    ['automatic, refused', false, 'error', []],
  ] as const)('a failed run: %s', async (_name, manual, state, toasts) => {
    const t = makeStore();
    await started(t, snapshot(1));
    const syncing = t.store.getState().sync(manual);
    await t.events.emit('sync-status', status({ state }));
    await t.fake.answer('sync_now', result({ error: 'The server said no' }));
    await syncing;
    expect(t.toasts.shown).toEqual(toasts);
  });

  it('the offline warning follows the state the page holds when the answer arrives', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const syncing = t.store.getState().sync(true);
    await t.fake.answer('sync_now', result({ error: 'Network is unreachable' }));
    await syncing;
    await t.events.emit('sync-status', status({ state: 'offline' }));
    expect(t.toasts.shown).toEqual([{ kind: 'error', title: 'Network is unreachable', options: undefined }]);
  });

  it.each([
    [true, ['boom']],
    [false, []],
  ])('a rejected call, manual %s', async (manual, titles) => {
    const t = makeStore();
    await started(t, snapshot(1));
    const syncing = t.store.getState().sync(manual);
    await t.fake.fail('sync_now', 'boom');
    await syncing;
    expect(t.toasts.titles()).toEqual(titles);
  });
});

describe('connect and signOut', () => {
  const args = { serverUrl: 'https://dav.example.org', username: 'alice', password: 'pw', acceptInvalidCerts: false };

  it('applies the answer, shows its error but not its notices, and stores the first writable list shown once', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { account: null, lists: [] }));
    // In the server's order, not the sidebar's: the first list shown is w1.
    const lists = [list('w2', { order: 2 }), list('ro', { readOnly: true, order: 0 }), list('w1', { order: 1 })];
    const connecting = t.store.getState().connect(args);
    expect(t.fake.next('connect').args).toStrictEqual({ args });
    // Signing in replaces the store: the answer starts after the page's revision, so the page reads the whole snapshot.
    await t.fake.answer('connect', result({ changes: changes(5, 5, { lists }), notices: ['n'], error: 'First sync failed' }));
    await t.fake.answer('get_snapshot', snapshot(5, { lists }));
    await connecting;
    expect(t.store.getState().account?.username).toBe('alice');
    expect(t.toasts.shown).toEqual([{ kind: 'error', title: 'First sync failed', options: undefined }]);
    expect(t.storage.getItem('quorvel-default-list')).toBe('"w1"');
    t.storage.setItem('quorvel-default-list', '"w2"');
    const again = t.store.getState().connect(args);
    await t.fake.answer('connect', result({ changes: changes(6, 6, { lists }) }));
    await t.fake.answer('get_snapshot', snapshot(6, { lists }));
    await again;
    expect(t.storage.getItem('quorvel-default-list')).toBe('"w2"');
  });

  it('a refused sign-in rejects to the caller', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { account: null }));
    const connecting = t.store.getState().connect(args);
    await t.fake.fail('connect', 'The server rejected the user name or password');
    await expect(connecting).rejects.toThrow('The server rejected the user name or password');
    expect(t.toasts.shown).toEqual([]);
  });

  it('signOut applies the empty snapshot, clears the selection and shows Today in the state only', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' })] }));
    t.store.getState().setView('all');
    t.store.getState().select('a');
    const out = t.store.getState().signOut();
    await t.fake.answer('sign_out', changes(2, 2, { account: null, lists: [] }));
    await t.fake.answer('get_snapshot', snapshot(2, { account: null, lists: [], tasks: [] }));
    await out;
    expect(t.store.getState()).toMatchObject({ account: null, selectedId: null, view: 'today' });
    expect(t.storage.getItem('quorvel-view')).toBe('"all"');
    const failing = t.store.getState().signOut();
    await t.fake.fail('sign_out', 'Could not forget the password');
    await failing;
    expect(t.toasts.titles()).toEqual(['Could not forget the password']);
  });
});

describe('settings', () => {
  it('saveSettings shows the change at once and takes the answer', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    await t.store.getState().saveSettings({ reminders: false });
    expect(t.fake.callsOf('update_settings')).toEqual([]);
    t.store.setState({ settings: settings() });
    const saving = t.store.getState().saveSettings({ reminders: false });
    expect(t.store.getState().settings?.reminders).toBe(false);
    await t.fake.answer('update_settings', settings({ reminders: false, shortcutError: 'taken' }));
    await saving;
    expect(t.store.getState().settings?.shortcutError).toBe('taken');
  });

  it('a refused change shows the text and reads the settings again', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    t.store.setState({ settings: settings() });
    const saving = t.store.getState().saveSettings({ quickAddShortcut: 'Ctrl+K' });
    await t.fake.fail('update_settings', 'That shortcut is taken');
    await saving;
    expect(t.toasts.titles()).toEqual(['That shortcut is taken']);
    await t.fake.answer('get_settings', settings());
    expect(t.store.getState().settings?.quickAddShortcut).toBe('Super+Alt+N');
  });

  it('a failed loadSettings keeps what was there', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    t.store.setState({ settings: settings() });
    const loading = t.store.getState().loadSettings();
    await t.fake.fail('get_settings', 'x');
    await loading;
    expect(t.store.getState().settings).not.toBeNull();
    expect(t.toasts.shown).toEqual([]);
  });
});

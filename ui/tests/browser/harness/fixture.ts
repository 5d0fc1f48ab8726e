// Small builders for the fake backend's data: each test states only what it needs.
import type {
  Account,
  CalEvent,
  ConflictView,
  HistoryEntry,
  SettingsView,
  SyncStatus,
  Task,
  TaskList,
} from '../../../src/bridge/records';

export interface Fixture {
  account: Account | null;
  lists: TaskList[];
  tasks: Task[];
  conflicts: ConflictView[];
  settings: SettingsView;
  status: SyncStatus;
  lastSync: string | null;
  /** task id → its versions, newest first */
  history: Record<string, HistoryEntry[]>;
  events: CalEvent[];
  updatesSupported: boolean;
  version: string;
}

export const HOME = '/dav.php/calendars/alice/';
export const INBOX = `${HOME}inbox/`;
export const WORK = `${HOME}work/`;
export const SHARED = `${HOME}shared/`;

export function makeAccount(over: Partial<Account> = {}): Account {
  return {
    serverUrl: 'https://dav.example.org/dav.php',
    username: 'alice',
    principalUrl: '/dav.php/principals/alice/',
    homeUrl: `https://dav.example.org${HOME}`,
    acceptInvalidCerts: false,
    ...over,
  };
}

export function makeList(over: Partial<TaskList> & Pick<TaskList, 'id' | 'name'>): TaskList {
  return { color: null, order: null, readOnly: false, ...over };
}

/** Inbox, Work and the read-only "Shared". */
export function defaultLists(): TaskList[] {
  return [
    makeList({ id: INBOX, name: 'Inbox', color: '#3B82F6FF', order: 0 }),
    makeList({ id: WORK, name: 'Work', color: '#22C55EFF', order: 1 }),
    makeList({ id: SHARED, name: 'Shared', order: 2, readOnly: true }),
  ];
}

let taskCounter = 0;

/** A task in the inbox; `uid` and `id` follow each other unless given. */
export function makeTask(over: Partial<Task> = {}): Task {
  taskCounter += 1;
  const uid = over.uid ?? `T${String(taskCounter).padStart(4, '0')}`;
  const listId = over.listId ?? INBOX;
  const status = over.status ?? 'needs-action';
  return {
    id: `${listId}${uid}.ics`,
    uid,
    listId,
    summary: `Task ${taskCounter}`,
    description: '',
    status,
    completed: status === 'completed' || status === 'cancelled',
    completedAt: null,
    priority: 0,
    due: null,
    start: null,
    categories: [],
    parentUid: null,
    rrule: null,
    created: '2026-01-05T09:00:00Z',
    modified: '2026-01-05T09:00:00Z',
    sortOrder: null,
    reminders: [],
    planned: null,
    plannedMinutes: null,
    snoozedUntil: null,
    pending: false,
    ...over,
  };
}

export function makeSettings(over: Partial<SettingsView> = {}): SettingsView {
  return {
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
  };
}

export function makeStatus(over: Partial<SyncStatus> = {}): SyncStatus {
  return { state: 'idle', message: null, lastSync: null, pending: 0, ...over };
}

/** A signed-in account with the three default lists and the given tasks. */
export function makeFixture(over: Partial<Fixture> = {}): Fixture {
  return {
    account: makeAccount(),
    lists: defaultLists(),
    tasks: [],
    conflicts: [],
    settings: makeSettings(),
    status: makeStatus(),
    lastSync: null,
    history: {},
    events: [],
    updatesSupported: false,
    version: '1.0.0',
    ...over,
  };
}

/** Signed out: no account, no lists, no tasks. */
export function signedOutFixture(over: Partial<Fixture> = {}): Fixture {
  return makeFixture({ account: null, lists: [], status: makeStatus({ state: 'signed-out' }), ...over });
}

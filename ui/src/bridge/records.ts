// The JSON records the native side sends and accepts, with their keys in the order it writes them.
// Date texts: a whole day is "yyyy-MM-dd" (a local day, never an instant); a time is UTC
// "yyyy-MM-ddTHH:mm:ssZ" or, when another client wrote it, a floating local "yyyy-MM-ddTHH:mm:ss".

export type TaskStatus = 'needs-action' | 'in-process' | 'completed' | 'cancelled';

export type Related = 'due' | 'start';

/** A reminder at a fixed UTC time, or relative to the due or start date (seconds, negative = before). */
export type Reminder = { at: string } | { offset: number; related: Related };

export interface Task {
  id: string;
  uid: string;
  listId: string;
  summary: string;
  description: string;
  status: TaskStatus;
  completed: boolean;
  completedAt: string | null;
  priority: number;
  due: string | null;
  start: string | null;
  categories: string[];
  parentUid: string | null;
  rrule: string | null;
  created: string | null;
  modified: string | null;
  sortOrder: number | null;
  reminders: Reminder[];
  planned: string | null;
  plannedMinutes: number | null;
  snoozedUntil: string | null;
  pending: boolean;
}

/**
 * An edit of one task. A key left out changes nothing. For the three-state fields (description,
 * due, start, parentUid, rrule, planned, plannedMinutes, snoozedUntil) null removes the value, so a
 * null must reach the native side as null and never be dropped.
 */
export interface TaskPatch {
  summary?: string;
  description?: string | null;
  status?: TaskStatus;
  priority?: number;
  due?: string | null;
  start?: string | null;
  categories?: string[];
  parentUid?: string | null;
  rrule?: string | null;
  sortOrder?: number;
  reminders?: Reminder[];
  planned?: string | null;
  plannedMinutes?: number | null;
  snoozedUntil?: string | null;
}

/** A request to create a task. A null in a text field means the same as leaving the key out. */
export interface NewTask {
  summary?: string;
  description?: string | null;
  priority?: number | null;
  due?: string | null;
  start?: string | null;
  categories?: string[];
  parentUid?: string | null;
  rrule?: string | null;
  reminders?: Reminder[];
  sortOrder?: number;
}

export interface TaskUpdate {
  id: string;
  patch: TaskPatch;
}

export interface TaskList {
  id: string;
  name: string;
  color: string | null;
  order: number | null;
  readOnly: boolean;
}

export interface Account {
  serverUrl: string;
  username: string;
  principalUrl: string;
  homeUrl: string;
  acceptInvalidCerts: boolean;
}

export interface ConflictView {
  id: string;
  listId: string;
  /** This device's version; null when this device deleted the task. */
  mine: Task | null;
  /** The server's version; null when it was deleted there. */
  theirs: Task | null;
  at: string;
}

export interface Snapshot {
  revision: number;
  account: Account | null;
  lists: TaskList[];
  tasks: Task[];
  lastSync: string | null;
  pending: number;
  conflicts: ConflictView[];
}

/**
 * What changed in the store from revision `from` to revision `to`: the whole record of every task
 * changed since `from` that exists at `to`, the ids of the tasks gone since `from`, and the small
 * members whole. `from` equals `to` when nothing changed.
 */
export interface Changes {
  from: number;
  to: number;
  tasks: Task[];
  removed: string[];
  lists: TaskList[];
  conflicts: ConflictView[];
  account: Account | null;
  lastSync: string | null;
  pending: number;
}

export type SyncState = 'syncing' | 'idle' | 'offline' | 'error' | 'auth-required' | 'signed-out';

export interface SyncStatus {
  state: SyncState;
  message: string | null;
  lastSync: string | null;
  pending: number;
}

export interface SyncResult {
  changes: Changes;
  notices: string[];
  error: string | null;
}

export interface ConnectArgs {
  serverUrl: string;
  username: string;
  password: string;
  acceptInvalidCerts: boolean;
}

export interface TaskResult {
  task: Task;
  revision: number;
  /** The next occurrence's due text when the edit completed a repeating task. */
  advancedTo: string | null;
}

export interface DeleteResult {
  token: number;
  changes: Changes;
}

export type VersionSource = 'created' | 'here' | 'elsewhere' | 'earlier';

export interface HistoryEntry {
  at: string;
  source: VersionSource;
  task: Task;
}

export interface CalEvent {
  id: string;
  calendarId: string;
  title: string;
  start: string;
  end: string;
  allDay: boolean;
  location: string | null;
  color: string | null;
}

export interface EventsResult {
  events: CalEvent[];
  fetchedAt: string | null;
  error: string | null;
}

export type Resolution = { keep: 'mine' } | { keep: 'theirs' } | { keep: 'merge'; patch: TaskPatch };

export interface PlatformInfo {
  os: string;
  installKind: string;
  wayland: boolean;
  tray: boolean;
  notificationActions: boolean;
  autostartError: string | null;
}

export interface SettingsView {
  closeToTray: boolean;
  reminders: boolean;
  defaultReminder: number | null;
  quickAddShortcut: string | null;
  trayHintShown: boolean;
  launchAtLogin: boolean;
  shortcutError: string | null;
  nativeNotifications: boolean;
  platform: PlatformInfo;
}

/** Every member optional; null clears defaultReminder and quickAddShortcut. */
export interface SettingsPatch {
  closeToTray?: boolean;
  reminders?: boolean;
  defaultReminder?: number | null;
  quickAddShortcut?: string | null;
  launchAtLogin?: boolean;
}

/** One due reminder, as the "reminders" event carries it when no desktop notification can be shown. */
export interface DueReminder {
  uid: string;
  id: string;
  title: string;
  body: string;
}

/** The events the native side sends, with their payloads. */
export interface BackendEvents {
  changes: Changes;
  'sync-status': SyncStatus;
  notices: string[];
  'open-task': string;
  reminders: DueReminder[];
  /** Once, after the main window's page is ready: what happened to the saved data at start. */
  'data-notice': string;
  'quick-add-open': null;
}

export type BackendEventName = keyof BackendEvents;

// The page's table of native commands: each call sends exactly the argument keys its command reads.
import { callBackend } from './backend';
import type {
  ConnectArgs,
  DeleteResult,
  EventsResult,
  HistoryEntry,
  NewTask,
  Resolution,
  SettingsPatch,
  SettingsView,
  Snapshot,
  SyncResult,
  SyncStatus,
  TaskPatch,
  TaskResult,
  TaskUpdate,
} from './records';

export type CallFn = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

export type ReminderActionName = 'done' | 'snooze' | 'open';

export interface BackendApi {
  getSnapshot(): Promise<Snapshot>;
  getStatus(): Promise<SyncStatus>;
  connect(args: ConnectArgs): Promise<SyncResult>;
  signOut(): Promise<Snapshot>;
  syncNow(): Promise<SyncResult>;
  createTask(listId: string, task: NewTask): Promise<TaskResult>;
  updateTask(id: string, patch: TaskPatch): Promise<TaskResult>;
  updateTasks(updates: TaskUpdate[]): Promise<Snapshot>;
  moveTask(id: string, listId: string): Promise<Snapshot>;
  deleteTasks(ids: string[]): Promise<DeleteResult>;
  undoDelete(token: number): Promise<Snapshot>;
  resolveConflict(id: string, resolution: Resolution): Promise<Snapshot>;
  getEvents(from: string, to: string): Promise<EventsResult>;
  taskHistory(id: string): Promise<HistoryEntry[]>;
  createList(name: string, color: string | null): Promise<Snapshot>;
  updateList(id: string, name: string | null, color: string | null): Promise<Snapshot>;
  deleteList(id: string): Promise<Snapshot>;
  prepareForUpdate(): Promise<void>;
  updatesSupported(): Promise<boolean>;
  getSettings(): Promise<SettingsView>;
  updateSettings(patch: SettingsPatch): Promise<SettingsView>;
  suspendShortcut(suspend: boolean): Promise<void>;
  openLink(url: string): Promise<void>;
  /** `minutes` is left out of the arguments when not given. */
  reminderAction(uid: string, action: ReminderActionName, minutes?: number | null): Promise<void>;
  testNotification(): Promise<void>;
  hideQuickAdd(): Promise<void>;
  quitApp(): Promise<void>;
}

/** The table over a command caller (the real one, or a recorder in tests). */
export function createBackendApi(call: CallFn): BackendApi {
  return {
    getSnapshot: () => call('get_snapshot', {}),
    getStatus: () => call('get_status', {}),
    connect: (args) => call('connect', { args }),
    signOut: () => call('sign_out', {}),
    syncNow: () => call('sync_now', {}),
    createTask: (listId, task) => call('create_task', { listId, task }),
    updateTask: (id, patch) => call('update_task', { id, patch }),
    updateTasks: (updates) => call('update_tasks', { updates }),
    moveTask: (id, listId) => call('move_task', { id, listId }),
    deleteTasks: (ids) => call('delete_tasks', { ids }),
    undoDelete: (token) => call('undo_delete', { token }),
    resolveConflict: (id, resolution) => call('resolve_conflict', { id, resolution }),
    getEvents: (from, to) => call('get_events', { from, to }),
    taskHistory: (id) => call('task_history', { id }),
    createList: (name, color) => call('create_list', { name, color }),
    updateList: (id, name, color) => call('update_list', { id, name, color }),
    deleteList: (id) => call('delete_list', { id }),
    prepareForUpdate: () => call('prepare_for_update', {}),
    updatesSupported: () => call('updates_supported', {}),
    getSettings: () => call('get_settings', {}),
    updateSettings: (patch) => call('update_settings', { patch }),
    suspendShortcut: (suspend) => call('suspend_shortcut', { suspend }),
    openLink: (url) => call('open_link', { url }),
    reminderAction: (uid, action, minutes) =>
      call('reminder_action', minutes === undefined ? { uid, action } : { uid, action, minutes }),
    testNotification: () => call('test_notification', {}),
    hideQuickAdd: () => call('hide_quick_add', {}),
    quitApp: () => call('quit_app', {}),
  };
}

/** The page's calls to the native side. */
export const backendApi: BackendApi = createBackendApi(callBackend);

// The main window's state: what the native side last sent, the window's own view state and the
// preferences kept in local storage, with the actions that change it.
import type {
  Account,
  Changes,
  ConflictView,
  ConnectArgs,
  NewTask,
  Resolution,
  SettingsPatch,
  SettingsView,
  Snapshot,
  SyncStatus,
  Task,
  TaskList,
  TaskPatch,
  TaskUpdate,
} from '@/bridge/records';
import { readPref, type PrefKey } from '@/lib/prefs';
import type { SortMode } from '@/logic/sorting';
import type { SavedSearch, ViewId } from '@/logic/views';
import type { ShownEdit } from './shown-edits';

export type ListDialogState = null | { mode: 'create' } | { mode: 'edit'; list: TaskList };
export type SearchDialogState = null | { mode: 'create'; query: string } | { mode: 'edit'; search: SavedSearch };

/** The fields a screen can ask to take the focus: the add bar, the search field, the title of the open task. */
export type FocusField = 'quickAdd' | 'search' | 'title';

export interface LastUndo {
  token: number;
  label: string;
}

export interface UiState {
  /** True once the first snapshot and status are in; never false again. */
  ready: boolean;
  /**
   * Before `ready`: the store holds only the first screen's part of the data (see first-part.ts).
   * Counts over all tasks are not drawn and no action is offered until the whole snapshot is in.
   */
  firstPart: boolean;
  /**
   * The store's revision whose state the page holds: of the newest snapshot or changes applied.
   * Never lowered.
   */
  revision: number;
  account: Account | null;
  /** Sorted by `order` (none counts as 1,000,000,000), then by name. */
  lists: TaskList[];
  /** Task id → task. Tasks are immutable: a change replaces the object and this map. */
  tasks: Record<string, Task>;
  /** The tasks `tasks` shows as edited here, by id (see shown-edits.ts). */
  edits: Readonly<Record<string, ShownEdit>>;
  /**
   * The tasks came by themselves (an event while none of the window's own commands was under way),
   * not with one of its own edits or commands: screens may draw them a moment later, in a render
   * that yields to the page (see use-drawn-tasks.ts).
   */
  tasksFromEvent: boolean;
  lastSync: string | null;
  status: SyncStatus;
  view: ViewId;
  selectedId: string | null;
  search: string;
  showCompleted: boolean;
  /** Parents (by uid) whose subtasks are folded. */
  collapsed: Record<string, true>;
  sidebarOpen: boolean;
  drawerOpen: boolean;
  detailOpen: boolean;
  /** Counters: raising one asks the field that watches it to take the focus. */
  focusQuickAdd: number;
  focusSearch: number;
  focusTitle: number;
  /** A task just added from the add bar that the list brings into view (drawn or not). */
  revealId: string | null;
  paletteOpen: boolean;
  listDialog: ListDialogState;
  settingsOpen: boolean;
  lastUndo: LastUndo | null;
  savedSearches: SavedSearch[];
  sorts: Record<ViewId, SortMode>;
  searchDialog: SearchDialogState;
  tagDialog: string | null;
  conflicts: ConflictView[];
  conflictsOpen: boolean;
  snoozeDialog: string | null;
  historyFor: string | null;
  settings: SettingsView | null;
  /** The window's own commands under way (see trackRequest). */
  inflight: number;
}

export interface UpdateOptions {
  /**
   * Tell the change in a toast with "Undo" once it is done (a change made by a key or a menu item,
   * where nothing under the pointer shows it).
   */
  announce?: boolean;
}

export interface UiActions {
  /** Loads the first state and subscribes to the native events; every call answers the same promise. */
  init(): Promise<void>;
  applySnapshot(snapshot: Snapshot): void;
  /** Resolves once the page holds the changes (after reading the whole snapshot on a gap). */
  applyChanges(changes: Changes): Promise<void>;
  setView(view: ViewId): void;
  select(id: string | null): void;
  openDetail(id: string): void;
  /** The search field's text (not stored). */
  setSearch(search: string): void;
  /** Also stored. */
  setShowCompleted(show: boolean): void;
  /** Also stored. */
  setSidebarOpen(open: boolean): void;
  setDrawerOpen(open: boolean): void;
  setPaletteOpen(open: boolean): void;
  setSettingsOpen(open: boolean): void;
  setConflictsOpen(open: boolean): void;
  setListDialog(dialog: ListDialogState): void;
  setSearchDialog(dialog: SearchDialogState): void;
  /** The tag being renamed, or null. */
  setTagDialog(tag: string | null): void;
  /** The task whose snooze time is being picked, or null. */
  setSnoozeDialog(taskId: string | null): void;
  /** The task whose history is shown, or null. */
  setHistoryFor(taskId: string | null): void;
  /** Asks the field that watches the request to take the focus. */
  requestFocus(field: FocusField): void;
  /** A task just added that the list brings into view. */
  reveal(taskId: string | null): void;
  toggleCollapsed(uid: string): void;
  sync(manual?: boolean): Promise<void>;
  /** A refused sign-in rejects to the caller. */
  connect(args: ConnectArgs): Promise<void>;
  signOut(): Promise<void>;
  defaultListId(): string | null;
  createTask(listId: string, task: NewTask): Promise<Task | null>;
  /** True after a success; false after a failure or for an unknown id. */
  updateTask(id: string, patch: TaskPatch, options?: UpdateOptions): Promise<boolean>;
  updateTasks(updates: TaskUpdate[]): Promise<void>;
  toggleComplete(id: string, options?: UpdateOptions): Promise<boolean>;
  deleteTasks(ids: string[]): Promise<void>;
  undo(): Promise<void>;
  snooze(id: string, until: Date | null): Promise<void>;
  resolveConflict(id: string, resolution: Resolution): Promise<void>;
  moveTask(id: string, listId: string): Promise<void>;
  /** A refusal rejects to the caller. */
  createList(name: string, color: string | null): Promise<void>;
  /** A refusal rejects to the caller. */
  updateList(id: string, name: string | null, color: string | null): Promise<void>;
  deleteList(id: string): Promise<void>;
  sortFor(view: ViewId): SortMode;
  setSort(view: ViewId, mode: SortMode): void;
  saveSearch(name: string, query: string): void;
  updateSavedSearch(id: string, name: string, query: string): void;
  deleteSavedSearch(id: string): void;
  renameTag(oldTag: string, newName: string): Promise<void>;
  removeTag(tag: string): Promise<void>;
  loadSettings(): Promise<void>;
  saveSettings(patch: SettingsPatch): Promise<void>;
  openTask(id: string): void;
}

export type UiStore = UiState & UiActions;

export const initialStatus: SyncStatus = { state: 'idle', message: null, lastSync: null, pending: 0 };

const DEFAULT_VIEW: ViewId = 'today';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isSavedSearch(value: unknown): value is SavedSearch {
  return isRecord(value) && typeof value.id === 'string' && typeof value.name === 'string' && typeof value.query === 'string';
}

/** A stored value of the wrong kind (a hand-edited key) reads as the default, like one that is not JSON. */
function readKind<T>(key: PrefKey, fallback: T, fits: (value: unknown) => boolean, storage: Storage | undefined): T {
  const value = readPref<unknown>(key, fallback, storage);
  return fits(value) ? (value as T) : fallback;
}

/** The state at page load: the stored preferences, everything else empty. */
export function initialState(storage: Storage | undefined): UiState {
  const savedSearches = readKind<unknown[]>('saved-searches', [], Array.isArray, storage).filter(isSavedSearch);
  return {
    ready: false,
    firstPart: false,
    revision: 0,
    account: null,
    lists: [],
    tasks: {},
    edits: {},
    tasksFromEvent: false,
    lastSync: null,
    status: initialStatus,
    view: readKind('view', DEFAULT_VIEW, (v) => typeof v === 'string' && v !== '', storage),
    selectedId: null,
    search: '',
    showCompleted: readKind('show-completed', false, (v) => typeof v === 'boolean', storage),
    collapsed: readKind<Record<string, true>>('collapsed', {}, isRecord, storage),
    sidebarOpen: readKind('sidebar', true, (v) => typeof v === 'boolean', storage),
    drawerOpen: false,
    detailOpen: false,
    focusQuickAdd: 0,
    focusSearch: 0,
    focusTitle: 0,
    revealId: null,
    paletteOpen: false,
    listDialog: null,
    settingsOpen: false,
    lastUndo: null,
    savedSearches,
    sorts: readKind<Record<ViewId, SortMode>>('sorts', {}, isRecord, storage),
    searchDialog: null,
    tagDialog: null,
    conflicts: [],
    conflictsOpen: false,
    snoozeDialog: null,
    historyFor: null,
    settings: null,
    inflight: 0,
  };
}

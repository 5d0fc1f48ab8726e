// The main window's user actions, each declared once. The keyboard shortcuts, the command palette,
// the menus and the shortcut help read them; see action.ts for what an action is.
//
// Every change to a task that a key or a menu item makes is told in a toast with "Undo": a key
// pressed by mistake changes nothing unseen.
import { addDays, startOfDay } from 'date-fns';
import type { Task, TaskPatch } from '@/bridge/records';
import { NARROW_QUERY } from '@/app/use-narrow-window';
import { quitPage } from '@/app/quit-page';
import { dayText } from '@/lib/due-dates';
import { isShell } from '@/lib/platform';
import { type PriorityLevel, priorityLevels } from '@/lib/priority';
import { matchesNow } from '@/lib/use-media-query';
import type { ViewSection } from '@/logic/sections';
import { snoozePresets } from '@/logic/snooze';
import { builtInViews } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { themeStore } from '@/theme/theme-store';
import { actionById, actionGroup, type IdOf, type PageAction, shownKeys } from './action';
import { selectPage, treeKey } from './list-jumps';
import { deleteSelected, moveSelected, selectEnd, selectedTask, selectStep } from './list-moves';
import { cyclePanes } from './pane-cycle';

const store = uiStore.getState;
const always = () => true;

/** The views of Ctrl+1 to Ctrl+9: the built-in views, then the lists in sidebar order. */
export function numberedViews(listIds: readonly string[]): string[] {
  return [...builtInViews.map((v) => v.id), ...listIds.map((id) => `list:${id}`)];
}

const PLACES = [1, 2, 3, 4, 5, 6, 7, 8, 9] as const;
type Place = (typeof PLACES)[number];

function goTo(place: Place): PageAction<void, `go-to-${Place}`> {
  return {
    id: `go-to-${place}`,
    label: 'Switch list',
    keys: [{ keys: `mod+${place}`, inInputs: true }],
    enabled: always,
    run() {
      const view = numberedViews(store().lists.map((l) => l.id))[place - 1];
      if (view !== undefined) store().setView(view);
    },
  };
}

/** Actions on the whole window. */
export const windowActions = actionGroup<void>()([
  {
    id: 'palette',
    label: 'Command palette',
    keys: [{ keys: 'mod+k', inInputs: true }],
    enabled: always,
    run: () => store().setPaletteOpen(!store().paletteOpen),
  },
  {
    id: 'open-palette',
    label: 'Command palette',
    keys: [{ keys: 'mod+p', inInputs: true }],
    enabled: always,
    run: () => store().setPaletteOpen(true),
  },
  {
    id: 'new-task',
    label: 'New task',
    keys: [{ keys: 'n' }, { keys: 'mod+n', inInputs: true }],
    enabled: always,
    run: () => store().requestFocus('quickAdd'),
  },
  {
    id: 'search',
    label: 'Search',
    keys: [{ keys: 'mod+f', inInputs: true }, { keys: '/' }],
    enabled: always,
    run: () => store().requestFocus('search'),
  },
  {
    id: 'sync',
    label: 'Sync now',
    keys: [
      { keys: 'f5', inInputs: true },
      { keys: 'mod+r', inInputs: true },
    ],
    enabled: always,
    run: () => void store().sync(true),
  },
  {
    id: 'undo',
    label: 'Undo',
    keys: [{ keys: 'mod+z' }],
    enabled: always,
    run: () => void store().undo(),
  },
  {
    id: 'show-completed',
    label: 'Show completed tasks',
    keys: [{ keys: 'mod+h', inInputs: true }],
    enabled: always,
    checked: () => store().showCompleted,
    run: () => store().setShowCompleted(!store().showCompleted),
  },
  {
    id: 'sidebar',
    label: 'Toggle sidebar',
    keys: [{ keys: 'mod+b', inInputs: true }],
    enabled: always,
    run() {
      if (matchesNow(NARROW_QUERY)) store().setDrawerOpen(!store().drawerOpen);
      else store().setSidebarOpen(!store().sidebarOpen);
    },
  },
  {
    id: 'settings',
    label: 'Settings',
    keys: [{ keys: 'mod+,', inInputs: true }],
    enabled: always,
    run: () => store().setSettingsOpen(true),
  },
  {
    id: 'quit',
    label: 'Quit Quorvel',
    keys: [{ keys: 'mod+q', inInputs: true }],
    // Only the desktop program quits; its key still asks, as everywhere.
    enabled: () => isShell,
    run: () => void quitPage(),
  },
  ...PLACES.map(goTo),
  {
    id: 'next-pane',
    label: 'Next pane',
    keys: [{ keys: 'f6', inInputs: true }],
    enabled: always,
    run: () => cyclePanes(true),
  },
  {
    id: 'previous-pane',
    label: 'Previous pane',
    keys: [{ keys: 'shift+f6', inInputs: true }],
    enabled: always,
    run: () => cyclePanes(false),
  },
  {
    id: 'new-list',
    label: 'New list',
    keys: [],
    enabled: always,
    run: () => store().setListDialog({ mode: 'create' }),
  },
  {
    id: 'theme',
    label: 'Dark theme',
    keys: [],
    enabled: always,
    checked: () => themeStore().resolved === 'dark',
    run: () => themeStore().setTheme(themeStore().resolved === 'dark' ? 'light' : 'dark'),
  },
]);

function isReadOnly(task: Task): boolean {
  return store().lists.find((l) => l.id === task.listId)?.readOnly === true;
}

const writable = (task: Task) => !isReadOnly(task);

/** The native side's own words for a change refused in a read-only list. */
function readOnlyRefusal(task: Task | null): string | undefined {
  const list = task && store().lists.find((l) => l.id === task.listId);
  return list?.readOnly ? `“${list.name}” is read-only` : undefined;
}

/** Edits the task, telling the change in a toast with "Undo" (a menu item's change as its key's). */
export function editTask(task: Task, patch: TaskPatch): void {
  void store().updateTask(task.id, patch, { announce: true });
}

const today = () => startOfDay(new Date());

const PRIORITY_KEYS: Record<PriorityLevel, string> = { high: '1', medium: '2', low: '3', none: '0' };

/** Actions on the selected task (the row menu's task). */
export const taskActions = actionGroup<Task>()([
  {
    id: 'complete',
    label: 'Done',
    keys: [{ keys: 'space' }, { keys: 'mod+enter' }],
    enabled: writable,
    refusal: readOnlyRefusal,
    checked: (task) => task.completed,
    run: (task) => void store().toggleComplete(task.id, { announce: true }),
  },
  {
    id: 'in-progress',
    label: 'In progress',
    keys: [{ keys: 'i' }],
    enabled: writable,
    refusal: readOnlyRefusal,
    run(task) {
      if (!task.completed) editTask(task, { status: task.status === 'in-process' ? 'needs-action' : 'in-process' });
    },
  },
  {
    id: 'edit',
    label: 'Edit',
    keys: [{ keys: 'enter' }, { keys: 'f2' }],
    enabled: always,
    run: () => store().requestFocus('title'),
  },
  ...priorityLevels.map(
    (level): PageAction<Task, `priority-${PriorityLevel}`> => ({
      id: `priority-${level.level}`,
      label: level.label,
      keys: [{ keys: PRIORITY_KEYS[level.level] }],
      enabled: writable,
    refusal: readOnlyRefusal,
      run: (task) => editTask(task, { priority: level.value }),
    }),
  ),
  {
    id: 'due-today',
    label: 'Today',
    keys: [{ keys: 't' }],
    enabled: writable,
    refusal: readOnlyRefusal,
    run: (task) => editTask(task, { due: dayText(today()) }),
  },
  {
    id: 'due-tomorrow',
    label: 'Tomorrow',
    keys: [{ keys: 'm' }],
    enabled: writable,
    refusal: readOnlyRefusal,
    run: (task) => editTask(task, { due: dayText(addDays(today(), 1)) }),
  },
  {
    id: 'snooze-tomorrow',
    label: 'Tomorrow',
    keys: [{ keys: 'z' }],
    enabled: (task) => writable(task) && !task.completed,
    run(task) {
      const tomorrow = snoozePresets(new Date()).find((p) => p.id === 'tomorrow');
      if (tomorrow) void store().snooze(task.id, tomorrow.at);
    },
  },
  {
    id: 'snooze-pick',
    label: 'Pick a date and time…',
    keys: [{ keys: 'shift+z' }],
    enabled: (task) => writable(task) && !task.completed,
    run: (task) => store().setSnoozeDialog(task.id),
  },
  {
    id: 'history',
    label: 'History…',
    keys: [{ keys: 'h' }],
    enabled: always,
    run: (task) => store().setHistoryFor(task.id),
  },
]);

/** A task list's selected task is writable (the moves and deleting need that). */
const selectedWritable = () => {
  const task = selectedTask();
  return task !== null && writable(task);
};

/** Actions on a task list's selection, over its sections as drawn. */
export const listActions = actionGroup<readonly ViewSection[]>()([
  { id: 'select-next', label: 'Next task', keys: [{ keys: 'arrowdown' }, { keys: 'j' }], enabled: always, run: (s, press) => selectStep(s, 1, press) },
  { id: 'select-previous', label: 'Previous task', keys: [{ keys: 'arrowup' }, { keys: 'k' }], enabled: always, run: (s, press) => selectStep(s, -1, press) },
  { id: 'move-up', label: 'Move up', keys: [{ keys: 'alt+arrowup' }], enabled: selectedWritable, refusal: () => readOnlyRefusal(selectedTask()), run: (s) => moveSelected('up', s) },
  { id: 'move-down', label: 'Move down', keys: [{ keys: 'alt+arrowdown' }], enabled: selectedWritable, refusal: () => readOnlyRefusal(selectedTask()), run: (s) => moveSelected('down', s) },
  { id: 'move-in', label: 'Indent', keys: [{ keys: 'alt+arrowright' }], enabled: selectedWritable, refusal: () => readOnlyRefusal(selectedTask()), run: (s) => moveSelected('in', s) },
  { id: 'move-out', label: 'Outdent', keys: [{ keys: 'alt+arrowleft' }], enabled: selectedWritable, refusal: () => readOnlyRefusal(selectedTask()), run: (s) => moveSelected('out', s) },
  { id: 'select-first', label: 'First task', keys: [{ keys: 'home' }], enabled: always, run: (s, press) => selectEnd(s, 'first', press) },
  { id: 'select-last', label: 'Last task', keys: [{ keys: 'end' }], enabled: always, run: (s, press) => selectEnd(s, 'last', press) },
  { id: 'select-page-down', label: 'A page down', keys: [{ keys: 'pagedown' }], enabled: always, run: (s, press) => selectPage(s, true, press) },
  { id: 'select-page-up', label: 'A page up', keys: [{ keys: 'pageup' }], enabled: always, run: (s, press) => selectPage(s, false, press) },
  { id: 'expand', label: 'Show subtasks', keys: [{ keys: 'arrowright' }], enabled: always, run: (s) => treeKey(s, true) },
  { id: 'collapse', label: 'Hide subtasks', keys: [{ keys: 'arrowleft' }], enabled: always, run: (s) => treeKey(s, false) },
  { id: 'delete', label: 'Delete', keys: [{ keys: 'delete' }], enabled: selectedWritable, refusal: () => readOnlyRefusal(selectedTask()), run: (s) => void deleteSelected(s) },
  {
    id: 'clear',
    label: 'Clear the search or the selection',
    keys: [{ keys: 'esc' }],
    enabled: always,
    run() {
      if (store().search !== '') store().setSearch('');
      else store().select(null);
    },
  },
]);

export type WindowActionId = IdOf<typeof windowActions>;
export type TaskActionId = IdOf<typeof taskActions>;
export type ListActionId = IdOf<typeof listActions>;
export type PageActionId = WindowActionId | TaskActionId | ListActionId;

export const windowAction = (id: WindowActionId): PageAction<void> => actionById(windowActions, id);
export const taskAction = (id: TaskActionId): PageAction<Task> => actionById(taskActions, id);
export const listAction = (id: ListActionId): PageAction<readonly ViewSection[]> => actionById(listActions, id);

/** The caps of the keys that go to the numbered place ("Ctrl+1"; see `numberedViews`), undefined past the last. */
export function placeKeys(place: number): string | undefined {
  const id = `go-to-${place}`;
  const action = windowActions.find((a) => a.id === id);
  return action && shownKeys(action, '+');
}

/** Every action of the page, for what lists them all (the shortcut help). */
export const pageActions: readonly PageAction<never, PageActionId>[] = [...windowActions, ...taskActions, ...listActions];

// The task list's keyboard shortcuts (not while typing, nor in an open dialog, menu or popover).
// They act on the selected task. Only the four moves check the list: the other changes are sent
// whatever the list, and the native side refuses them for a read-only list, which the store shows.
// Every change a key makes is told in a toast with "Undo", as the row menu's items are: a key
// pressed by mistake changes nothing unseen.
import { addDays, startOfDay } from 'date-fns';
import { toast } from 'sonner';
import type { TaskPatch } from '@/bridge/records';
import { dayText } from '@/lib/due-dates';
import type { KeyBinding } from '@/keyboard/keys';
import { applyReorder, moveByKeyboard, type MoveDirection } from '@/logic/keyboardMoves';
import type { ViewSection } from '@/logic/sections';
import { selectionAfterDelete, stepSelection } from '@/logic/selection';
import { snoozePresets } from '@/logic/snooze';
import { viewPart } from '@/logic/views';
import { uiStore } from '@/store/ui-store';

function selected() {
  const state = uiStore.getState();
  return state.selectedId === null ? undefined : state.tasks[state.selectedId];
}

function rowIds(sections: readonly ViewSection[]): string[] {
  return sections.flatMap((s) => s.rows.map((r) => r.task.id));
}

function update(patch: TaskPatch): void {
  const task = selected();
  if (task) void uiStore.getState().updateTask(task.id, patch, { announce: true });
}

/** Deletes the selected task, then selects the row below it (or above), unless that goes with it. */
export async function deleteSelected(sections: readonly ViewSection[]): Promise<void> {
  const task = selected();
  if (!task) return;
  const state = uiStore.getState();
  const next = selectionAfterDelete(
    sections.flatMap((s) => s.rows),
    task,
    Object.values(state.tasks),
  );
  await state.deleteTasks([task.id]);
  const after = uiStore.getState();
  if (after.tasks[task.id]) return;
  if (after.selectedId === null || after.selectedId === task.id) after.select(next !== null && after.tasks[next] ? next : null);
}

/** Moves the selected task of a list view's open section, when its list is writable. */
export function moveSelected(direction: MoveDirection, sections: readonly ViewSection[]): void {
  const task = selected();
  const state = uiStore.getState();
  const listId = viewPart(state.view, 'list:');
  if (!task || listId === null) return;
  if (state.lists.find((l) => l.id === task.listId)?.readOnly !== false) return;
  const open = sections.find((s) => s.id === 'open');
  if (!open) return;
  const plan = moveByKeyboard(task, direction, open.rows, Object.values(state.tasks));
  if (!plan) return;
  void applyReorder(plan, {
    view: state.view,
    sort: state.sortFor(state.view),
    collapsed: state.collapsed,
    toggleCollapsed: state.toggleCollapsed,
    setSort: state.setSort,
    toast: (title, description) => void toast(title, { description }),
    updateTasks: state.updateTasks,
  });
}

function selectStep(sections: readonly ViewSection[], step: 1 | -1): void {
  const state = uiStore.getState();
  const id = stepSelection(rowIds(sections), state.selectedId, step);
  if (id !== null) state.select(id);
}

function selectEnd(sections: readonly ViewSection[], end: 'first' | 'last'): void {
  const ids = rowIds(sections);
  const id = end === 'first' ? ids[0] : ids[ids.length - 1];
  if (id !== undefined) uiStore.getState().select(id);
}

export function listBindings(sections: readonly ViewSection[]): KeyBinding[] {
  const bind = (keys: string, handler: () => void): KeyBinding => ({ keys, inInputs: false, handler });
  const today = () => startOfDay(new Date());
  const toggleDone = () => {
    const task = selected();
    if (task) void uiStore.getState().toggleComplete(task.id, { announce: true });
  };
  const raiseFocusTitle = () => {
    const state = uiStore.getState();
    if (state.selectedId !== null) state.set({ focusTitle: state.focusTitle + 1 });
  };
  return [
    bind('arrowdown', () => selectStep(sections, 1)),
    bind('j', () => selectStep(sections, 1)),
    bind('arrowup', () => selectStep(sections, -1)),
    bind('k', () => selectStep(sections, -1)),
    bind('alt+arrowup', () => moveSelected('up', sections)),
    bind('alt+arrowdown', () => moveSelected('down', sections)),
    bind('alt+arrowright', () => moveSelected('in', sections)),
    bind('alt+arrowleft', () => moveSelected('out', sections)),
    bind('home', () => selectEnd(sections, 'first')),
    bind('end', () => selectEnd(sections, 'last')),
    bind('space', toggleDone),
    bind('mod+enter', toggleDone),
    bind('i', () => {
      const task = selected();
      if (task && !task.completed) update({ status: task.status === 'in-process' ? 'needs-action' : 'in-process' });
    }),
    bind('enter', raiseFocusTitle),
    bind('f2', raiseFocusTitle),
    bind('delete', () => void deleteSelected(sections)),
    bind('1', () => update({ priority: 1 })),
    bind('2', () => update({ priority: 5 })),
    bind('3', () => update({ priority: 9 })),
    bind('0', () => update({ priority: 0 })),
    bind('t', () => update({ due: dayText(today()) })),
    bind('m', () => update({ due: dayText(addDays(today(), 1)) })),
    bind('z', () => {
      const task = selected();
      const tomorrow = snoozePresets(new Date()).find((p) => p.id === 'tomorrow');
      if (task && tomorrow) void uiStore.getState().snooze(task.id, tomorrow.at);
    }),
    bind('shift+z', () => {
      const task = selected();
      if (task) uiStore.getState().set({ snoozeDialog: task.id });
    }),
    bind('h', () => {
      const task = selected();
      if (task) uiStore.getState().set({ historyFor: task.id });
    }),
    bind('esc', () => {
      const state = uiStore.getState();
      if (state.search !== '') state.set({ search: '' });
      else state.select(null);
    }),
  ];
}

// The unsent texts of the title and notes fields, kept in refs so that the pane's leaving flush
// reads their latest values rather than those of a stale render.
import type { Task } from '@/bridge/records';
import { leavingPatch } from '@/logic/detail-rules';
import { uiStore } from '@/store/ui-store';

export interface FieldDraft {
  focused: boolean;
  text: string;
}

export interface PaneDrafts {
  title: FieldDraft;
  notes: FieldDraft;
  /** The pending notes save. */
  notesTimer: number | null;
}

export function newDrafts(task: Task): PaneDrafts {
  return { title: { focused: false, text: task.summary }, notes: { focused: false, text: task.description }, notesTimer: null };
}

/** Leaving the task: cancel the notes timer, then send one patch of the focused fields' changes. */
export function flushDrafts(id: string, drafts: PaneDrafts): void {
  if (drafts.notesTimer !== null) window.clearTimeout(drafts.notesTimer);
  drafts.notesTimer = null;
  const task = uiStore.getState().tasks[id];
  const patch = task
    ? leavingPatch(task, { titleFocused: drafts.title.focused, title: drafts.title.text, notesFocused: drafts.notes.focused, notes: drafts.notes.text })
    : null;
  // Whatever blur the removal of the fields causes must send nothing more.
  drafts.title.focused = false;
  drafts.notes.focused = false;
  if (patch) void uiStore.getState().updateTask(id, patch);
}

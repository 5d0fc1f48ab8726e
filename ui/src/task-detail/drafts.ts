// The unsent texts of the title and notes fields, kept in refs so that the pane's leaving flush
// reads their latest values rather than those of a stale render. The shell keeps them too, as they
// are typed: after a crash the page loaded again opens the task with them (restoreKeptDrafts).
import type { Task } from '@/bridge/records';
import { draftNames, keepDraft, readKeptDrafts } from '@/lib/kept-drafts';
import { leavingPatch } from '@/logic/detail-rules';
import { uiStore } from '@/store/ui-store';

export interface FieldDraft {
  focused: boolean;
  text: string;
  /** The text came back from the shell after a crash: the field takes the focus with it. */
  restored?: boolean;
}

/** Texts read back from the shell, by draft name, until the pane of their task takes them. */
const restoredTexts = new Map<string, string>();

function restoredDraft(name: string, stored: string): FieldDraft {
  const text = restoredTexts.get(name);
  restoredTexts.delete(name);
  return text === undefined ? { focused: false, text: stored } : { focused: true, text, restored: true };
}

/**
 * After a page load: the drafts the shell kept from before a crash. The task they belong to opens
 * with them in its fields; drafts of a task that is gone end.
 */
export async function restoreKeptDrafts(): Promise<void> {
  const kept = await readKeptDrafts();
  let opened: string | null = null;
  for (const [name, text] of Object.entries(kept)) {
    const match = /^(title|notes):(.+)$/s.exec(name);
    if (!match) continue;
    const id = match[2]!;
    if (!uiStore.getState().tasks[id] || (opened !== null && opened !== id)) {
      keepDraft(name, null);
      continue;
    }
    opened = id;
    restoredTexts.set(name, text);
  }
  if (opened !== null) uiStore.getState().openTask(opened);
}

export interface PaneDrafts {
  title: FieldDraft;
  notes: FieldDraft;
  /** The pending notes save. */
  notesTimer: number | null;
}

export function newDrafts(task: Task): PaneDrafts {
  return {
    title: restoredDraft(draftNames.title(task.id), task.summary),
    notes: restoredDraft(draftNames.notes(task.id), task.description),
    notesTimer: null,
  };
}

/** Ends the shell's copy of a field's text once the store has what was sent, unless typing went on. */
export function endKeptDraft(name: string, draft: FieldDraft, sent: Promise<unknown> | null): void {
  const text = draft.text;
  const end = () => {
    if (!draft.focused || draft.text === text) keepDraft(name, null);
  };
  if (sent) void sent.finally(end);
  else end();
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
  const sent = patch ? uiStore.getState().updateTask(id, patch) : null;
  endKeptDraft(draftNames.title(id), drafts.title, sent);
  endKeptDraft(draftNames.notes(id), drafts.notes, sent);
}

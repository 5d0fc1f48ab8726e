// The page's own task edits, shown as the user made them until the revision answered to the last
// edit of each task has been applied (the rule at the top of snapshot.ts).
import type { ConflictView, Task } from '@/bridge/records';
import { TaskMapDraft } from './task-map';
import type { UiState } from './ui-state';
import { usersSideOf } from './users-sides';

/** A task shown as edited here, whose edit's answered revision the page does not hold yet. */
export interface ShownEdit {
  /** The last request that edited the task: only its answer or refusal ends the edit. */
  request: number;
  /** The revision that request's answer named; null until it is answered. */
  until: number | null;
  /**
   * The task as the page shows it without the edit: the store's record at the held revision (the
   * user's side while it stands in a conflict), or null when the store holds no such task.
   */
  stored: Task | null;
}

type Edits = Readonly<Record<string, ShownEdit>>;
const NO_EDITS: Edits = {};

let requests = 0;

/** A new request number, for the edits of one command. */
export function nextRequest(): number {
  requests += 1;
  return requests;
}

/**
 * The edits after an apply that brought the page to `revision`: each takes the store's record the
 * apply brought for it (`records`: null for a task removed), and one whose answered revision the
 * page now holds ends, the draft then showing its stored record in its place.
 */
export function carryEdits(draft: TaskMapDraft, edits: Edits, records: ReadonlyMap<string, Task | null>, revision: number, conflicts: readonly ConflictView[]): Edits {
  const ids = Object.keys(edits);
  if (ids.length === 0) return edits;
  const next: Record<string, ShownEdit> = {};
  for (const id of ids) {
    const edit = edits[id]!;
    const record = records.get(id);
    const stored = record === undefined ? edit.stored : usersSideOf(record, conflicts);
    if (edit.until !== null && edit.until <= revision) showStored(draft, id, stored);
    else next[id] = stored === edit.stored ? edit : { ...edit, stored };
  }
  return Object.keys(next).length === 0 ? NO_EDITS : next;
}

function showStored(draft: TaskMapDraft, id: string, stored: Task | null): void {
  if (stored === null) draft.delete(id);
  else draft.set(stored);
}

/** The state with `tasks` shown as edits of `request` (each replacing the task of its id). */
export function showEdits(state: UiState, tasks: readonly Task[], request: number): Pick<UiState, 'tasks' | 'edits' | 'tasksFromEvent'> {
  const draft = new TaskMapDraft(state.tasks);
  const edits: Record<string, ShownEdit> = { ...state.edits };
  for (const task of tasks) {
    // An edit of a task shown as edited already keeps that edit's record (null too).
    const held = edits[task.id];
    const stored = held ? held.stored : (state.tasks[task.id] ?? null);
    edits[task.id] = { request, until: null, stored };
    draft.set(task);
  }
  return { tasks: draft.finish(), edits, tasksFromEvent: false };
}

/**
 * The state once `request` ended: refused (`revision` null), its edits end at once; answered, each
 * waits for the revision named, and ends at once when the page holds it already.
 */
export function endEdits(state: UiState, request: number, revision: number | null): Pick<UiState, 'tasks' | 'edits' | 'tasksFromEvent'> {
  const draft = new TaskMapDraft(state.tasks);
  const edits: Record<string, ShownEdit> = {};
  let ended = false;
  for (const [id, edit] of Object.entries(state.edits)) {
    ended ||= edit.request === request;
    if (edit.request !== request) edits[id] = edit;
    else if (revision === null || revision <= state.revision) showStored(draft, id, edit.stored);
    else edits[id] = { ...edit, until: revision };
  }
  if (!ended) return { tasks: state.tasks, edits: state.edits, tasksFromEvent: state.tasksFromEvent };
  return { tasks: draft.finish(), edits: Object.keys(edits).length === 0 ? NO_EDITS : edits, tasksFromEvent: false };
}

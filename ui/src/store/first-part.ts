// The store's start from the first screen's part of the data: the tasks that screen showed, as the
// store holds them now, with the lists and the account, held until the whole snapshot replaces them.
//
// Trap: the part's revision is not taken. The whole snapshot, read meanwhile, may be older than the
// part and would then be skipped as stale; the page holds revision 0 until the whole one is applied.
import type { FirstPart } from '@/bridge/first-part';
import { viewIsValid } from '@/logic/views';
import type { StoreContext } from './context';
import { sortLists } from './snapshot';
import { TaskMapDraft, taskMapOf } from './task-map';
import { showUsersSides } from './users-sides';

/**
 * Puts the first part in the store when it was remembered for the view the page opens on and
 * belongs to a signed-in store; false, and nothing changed, otherwise.
 */
export function showFirstPart(ctx: StoreContext, part: FirstPart): boolean {
  const state = ctx.get();
  const { snapshot } = part;
  if (state.ready || part.view !== state.view || snapshot.account === null) return false;
  if (!viewIsValid(state.view, snapshot.lists, state.savedSearches)) return false;
  const conflicts = snapshot.conflicts ?? [];
  const draft = new TaskMapDraft(taskMapOf(snapshot.tasks));
  showUsersSides(draft, {}, conflicts);
  const tasks = draft.finish();
  ctx.set({
    firstPart: true,
    account: snapshot.account,
    lists: sortLists(snapshot.lists),
    tasks,
    tasksFromEvent: false,
    lastSync: snapshot.lastSync,
    conflicts,
  });
  return true;
}

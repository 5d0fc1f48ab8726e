// Settling a conflict where both versions exist: which side each differing field starts on, the
// answer button's wording, and the resolution sent for the user's choices.
//
// Trap: the newer side is not the side that changed a field. When this device changed the title
// late and the other device changed the notes earlier, starting every row on the newer side would
// revert the other device's notes with one click. So where the task's history holds the version
// both sides started from, a field changed on one side only starts on that side; only a field
// changed on both sides (or with no such version to compare with) starts on the newer side.
//
// When no compared field differs (the change is in the order, a priority within one level, the
// completion time…), the side favoured by the modification times is kept, and the button says so:
// keeping "theirs" under "Keep this device's version" would throw the local change away.
import type { HistoryEntry, Resolution, Task } from '@/bridge/records';
import { type ComparedField, type ComparedKey, differingFields, patchFrom } from './compared-fields';

export type Side = 'mine' | 'theirs';
export type Picks = Partial<Record<ComparedKey, Side>>;

export interface BothVersions {
  mine: Task;
  theirs: Task;
}

export const KEEP_MINE_LABEL = 'Keep this device’s version';
export const KEEP_THEIRS_LABEL = 'Keep the other version';
export const KEEP_PICKS_LABEL = 'Keep my picks';

/** This device when its modification time is as late or later (compared as texts, missing as empty). */
export function favouredSide({ mine, theirs }: BothVersions): Side {
  return (mine.modified ?? '') >= (theirs.modified ?? '') ? 'mine' : 'theirs';
}

const sameContent = (a: Task, b: Task) => differingFields(a, b).length === 0;

/**
 * The versions of the history (newest first) that this device's version may have started from.
 * That is the newest version holding this device's content: a version made elsewhere (or the
 * first one) when the local change touched no compared field; for a version made here, the
 * versions before it back to the last one not made here, since any of the local edits between
 * may already have reached the server. A version made elsewhere that holds the other device's
 * content is passed over: it came with the conflict, and an edit made here while the conflict
 * waited went onto this device's side, not onto it. Empty when the history does not hold this
 * device's version.
 */
export function startingVersions(history: readonly HistoryEntry[], { mine, theirs }: BothVersions): Task[] {
  const own = history.findIndex((entry) => sameContent(entry.task, mine));
  if (own < 0) return [];
  if (history[own].source !== 'here') return [history[own].task];
  const found: Task[] = [];
  for (const entry of history.slice(own + 1)) {
    if (entry.source !== 'here' && sameContent(entry.task, theirs)) continue;
    found.push(entry.task);
    if (entry.source !== 'here') break;
  }
  return found;
}

/** The side that alone changed the field from the starting version, or null when both did. */
function changedSide(field: ComparedField, start: Task, { mine, theirs }: BothVersions): Side | null {
  const mineChanged = !field.same(start, mine);
  const theirsChanged = !field.same(start, theirs);
  if (mineChanged === theirsChanged) return null;
  return mineChanged ? 'mine' : 'theirs';
}

/**
 * The starting side of every differing field: the side that alone changed it, judged against every
 * version the change may have started from; otherwise the favoured side.
 */
export function initialPicks(conflict: BothVersions, history: readonly HistoryEntry[] = []): Picks {
  const favoured = favouredSide(conflict);
  const starts = startingVersions(history, conflict);
  const picks: Picks = {};
  for (const field of differingFields(conflict.mine, conflict.theirs)) {
    const sides = new Set(starts.map((start) => changedSide(field, start, conflict)));
    const [only] = sides;
    picks[field.key] = sides.size === 1 && only ? only : favoured;
  }
  return picks;
}

function minePicked(conflict: BothVersions, picks: Picks) {
  const rows = differingFields(conflict.mine, conflict.theirs);
  return { rows, chosen: rows.filter((field) => picks[field.key] === 'mine') };
}

/** The resolution for the choices; a field without a choice counts as the other device's. */
export function resolutionFor(conflict: BothVersions, picks: Picks): Resolution {
  const { rows, chosen } = minePicked(conflict, picks);
  if (rows.length === 0) return { keep: favouredSide(conflict) };
  if (chosen.length === 0) return { keep: 'theirs' };
  if (chosen.length === rows.length) return { keep: 'mine' };
  return { keep: 'merge', patch: patchFrom(conflict.mine, chosen) };
}

/** The answer button's text, saying what `resolutionFor` sends. */
export function answerLabel(conflict: BothVersions, picks: Picks): string {
  const resolution = resolutionFor(conflict, picks);
  if (resolution.keep === 'mine') return KEEP_MINE_LABEL;
  if (resolution.keep === 'theirs') return KEEP_THEIRS_LABEL;
  return KEEP_PICKS_LABEL;
}

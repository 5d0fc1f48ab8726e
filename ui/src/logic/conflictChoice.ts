// Settling a conflict where both versions exist: which side each differing field starts on, the
// answer button's wording, and the resolution sent for the user's choices.
//
// When no compared field differs (the change is in the order, a priority within one level, the
// completion time…), the side favoured by the modification times is kept, and the button says so:
// keeping "theirs" under "Keep this device's version" would throw the local change away.
import type { Resolution, Task } from '@/bridge/records';
import { type ComparedKey, differingFields, patchFrom } from './comparedFields';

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

/** Every differing field on the favoured side. */
export function initialPicks(conflict: BothVersions): Picks {
  const side = favouredSide(conflict);
  const picks: Picks = {};
  for (const field of differingFields(conflict.mine, conflict.theirs)) picks[field.key] = side;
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

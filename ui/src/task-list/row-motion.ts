// Decisions behind the rows' animations: whether a change animates at all, which leaving rows stay
// a moment (and where), and which moved rows glide.
import { type ViewSection, rowsInSamePlaces } from '@/logic/sections';
import type { SectionRow } from '@/logic/rows';

/** More rows than this entering or leaving at once (a view or search change) skips the animations. */
export const MAX_ANIMATED_CHANGES = 20;
/** A leaving row fades for this long... */
export const LEAVE_MS = 220;
/** ...and the list is drawn again without it after this long. */
export const SETTLE_MS = 240;
export const GLIDE_MS = 340;

export interface RowChange {
  entering: number;
  leaving: string[];
  animate: boolean;
}

// Each set of sections is compared twice, with the set before it and the one after: its row ids
// are gathered once.
const rowIdSets = new WeakMap<readonly ViewSection[], ReadonlySet<string>>();

function rowIdSet(sections: readonly ViewSection[]): ReadonlySet<string> {
  let ids = rowIdSets.get(sections);
  if (!ids) {
    const gathered = new Set<string>();
    for (const section of sections) for (const row of section.rows) gathered.add(row.task.id);
    rowIdSets.set(sections, (ids = gathered));
  }
  return ids;
}

/** Every row id of the sections, in the order drawn. */
function rowIds(sections: readonly ViewSection[]): string[] {
  const ids: string[] = [];
  for (const section of sections) for (const row of section.rows) ids.push(row.task.id);
  return ids;
}

/**
 * The ids of `longer` that `shorter` leaves out, when `shorter` is `longer` with some rows taken
 * out and none moved (a search typed further, or taken back); null otherwise. One walk comparing
 * ids, where gathering sets of thousands of ids would hash each of them.
 */
function leftOut(shorter: readonly string[], longer: readonly string[]): string[] | null {
  if (shorter.length > longer.length) return null;
  const missing: string[] = [];
  let at = 0;
  for (const id of shorter) {
    while (at < longer.length && longer[at] !== id) {
      // More rows left out than the rows there are left to match: not an ordered subset.
      if (longer.length - at <= shorter.length - (at - missing.length)) return null;
      missing.push(longer[at]);
      at += 1;
    }
    if (at === longer.length) return null;
    at += 1;
  }
  for (; at < longer.length; at += 1) missing.push(longer[at]);
  return missing;
}

/** What changed between two sets of sections, and whether it is small enough to animate. */
export function rowChange(before: readonly ViewSection[], after: readonly ViewSection[]): RowChange {
  // Tasks edited in place: the same rows, none came or left.
  if (rowsInSamePlaces(before, after)) return { entering: 0, leaving: [], animate: true };
  // Rows only left or only came, each keeping its order: what a keystroke in the search does.
  const beforeIds = rowIds(before);
  const afterIds = rowIds(after);
  const gone = leftOut(afterIds, beforeIds);
  if (gone !== null) return { entering: 0, leaving: gone, animate: gone.length <= MAX_ANIMATED_CHANGES };
  const came = leftOut(beforeIds, afterIds);
  if (came !== null) return { entering: came.length, leaving: [], animate: came.length <= MAX_ANIMATED_CHANGES };
  const old = rowIdSet(before);
  const now = rowIdSet(after);
  let entering = 0;
  for (const id of now) if (!old.has(id)) entering += 1;
  const leaving: string[] = [];
  for (const id of old) if (!now.has(id)) leaving.push(id);
  return { entering, leaving, animate: entering + leaving.length <= MAX_ANIMATED_CHANGES };
}

export interface ShownRow {
  row: SectionRow;
  /** A row that has left the view and fades before it goes. */
  leaving: boolean;
}

export interface ShownSection {
  section: ViewSection;
  rows: ShownRow[];
}

/**
 * The sections as drawn: the new rows, with the leaving rows put back at their old places in their
 * old section (a section that is gone takes its leaving rows with it).
 */
export function withLeavingRows(
  before: readonly ViewSection[],
  after: readonly ViewSection[],
  leaving: ReadonlySet<string>,
): ShownSection[] {
  return after.map((section) => {
    const rows: ShownRow[] = section.rows.map((row) => ({ row, leaving: false }));
    const old = before.find((s) => s.id === section.id);
    if (!old || leaving.size === 0) return { section, rows };
    old.rows.forEach((row, index) => {
      if (leaving.has(row.task.id)) rows.splice(Math.min(index, rows.length), 0, { row, leaving: true });
    });
    return { section, rows };
  });
}

// Held weakly: rows drawn never keep all the rows drawn before them alive.
const shownPlaces = new WeakMap<readonly ShownSection[], WeakRef<readonly ShownSection[]>>();

/** Whether `after` was made by `shownAfterEdit` from `before`: the same rows in the same places. */
export function shownInSamePlaces(before: readonly ShownSection[], after: readonly ShownSection[]): boolean {
  return shownPlaces.get(after)?.deref() === before;
}

/**
 * The sections as drawn, for `sections` that hold the rows of the drawn `shown` (which has no
 * leaving rows) in the same places, some of them with tasks edited: what `withLeavingRows` gives
 * without leaving rows, the drawn row objects kept where their rows are the same. Null when
 * `shown` has leaving rows or other sections.
 */
export function shownAfterEdit(shown: readonly ShownSection[], sections: readonly ViewSection[]): ShownSection[] | null {
  if (shown.length !== sections.length) return null;
  const out: ShownSection[] = [];
  for (let s = 0; s < sections.length; s += 1) {
    const held = shown[s]!;
    const section = sections[s]!;
    if (held.rows.length !== section.rows.length || held.section.id !== section.id) return null;
    if (held.section === section) {
      out.push(held);
      continue;
    }
    out.push({ section, rows: section.rows.map((row, i) => (held.rows[i]!.row === row ? held.rows[i]! : { row, leaving: false })) });
  }
  shownPlaces.set(out, new WeakRef(shown));
  return out;
}

/**
 * Whether a row moved from `oldTop` to `newTop` (offsets in the scrolled content) glides: when either
 * lies within one screen above the visible part to two screens below it.
 */
export function glides(oldTop: number, newTop: number, scrollTop: number, viewHeight: number): boolean {
  const from = scrollTop - viewHeight;
  const to = scrollTop + 3 * viewHeight;
  const inside = (y: number) => y >= from && y <= to;
  return oldTop !== newTop && (inside(oldTop) || inside(newTop));
}

// Which rows of the list box are drawn: those within reach of the visible part, plus the rows that
// must stay (the selected row, the row being dragged). The rows between are stood in for by
// spacers of their height, measured once drawn and estimated until then, so the list scrolls as
// if every row were there.
import type { ShownSection } from './row-motion';

/** Rows this far above and below the visible part are drawn too (at least; a screen's height when more). */
export const OVERSCAN_PX = 400;
/** The scroll position is followed in steps of this size: scrolling within one draws nothing new. */
export const SCROLL_STEP_PX = 200;

export interface SectionLayout {
  /** Top of the section's first row in the scrolled content (below its heading). */
  rowsTop: number;
  /** `tops[i]` is row i's top relative to `rowsTop`; one more entry than rows: the rows' total height. */
  tops: Float64Array;
}

/** A row's section and index among the section's rows. */
export interface RowPlace {
  section: number;
  index: number;
}

/** Fewer look-ups than this in one set of rows search the keys; more build a map of them. */
const SCANS_BEFORE_MAP = 4;

/**
 * Row key → its section and index. Made for each new set of rows (each search keystroke) and then
 * asked for a few keys (the selected and dragged rows): those are sought in the keys, and a map of
 * thousands of keys is built only once more are asked for.
 */
export class RowPlaces {
  private map: Map<string, RowPlace> | null = null;
  private scans = 0;

  constructor(private readonly keys: readonly (readonly string[])[]) {}

  get(key: string): RowPlace | undefined {
    if (this.map === null && this.scans < SCANS_BEFORE_MAP) {
      this.scans += 1;
      for (let section = 0; section < this.keys.length; section += 1) {
        const index = this.keys[section].indexOf(key);
        if (index >= 0) return { section, index };
      }
      return undefined;
    }
    if (this.map === null) {
      this.map = new Map();
      this.keys.forEach((keys, section) => keys.forEach((k, index) => this.map!.set(k, { section, index })));
    }
    return this.map.get(key);
  }
}

export interface RowIndex {
  /** Per section, its rows' keys in order. */
  keys: string[][];
  /** Row key → its section and index. */
  places: RowPlaces;
}

export interface RowLayout {
  sections: SectionLayout[];
  places: RowIndex['places'];
}

/** Where each row of the sections is, by key. */
export function indexRows(shown: readonly ShownSection[]): RowIndex {
  const keys = shown.map(({ rows }) => rows.map(({ row }) => row.task.id));
  return { keys, places: new RowPlaces(keys) };
}

/**
 * Places every row of the sections one after the other, headings included: `heights[s][i]` is
 * the height of row i of section s, `headingHeights[s]` that of its heading (0 for none).
 */
export function placeRows(index: RowIndex, heights: readonly Float64Array[], headingHeights: readonly number[]): RowLayout {
  let y = 0;
  const sections = heights.map((rowHeights, s) => {
    y += headingHeights[s];
    const tops = new Float64Array(rowHeights.length + 1);
    for (let i = 0; i < rowHeights.length; i += 1) tops[i + 1] = tops[i] + rowHeights[i];
    const layout = { rowsTop: y, tops };
    y += tops[rowHeights.length];
    return layout;
  });
  return { sections, places: index.places };
}

/** The first index i with tops[i + 1] > y (the row holding y, or the next one). */
function firstEndingAfter(tops: Float64Array, y: number): number {
  let lo = 0;
  let hi = tops.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1] > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * The indices of the rows to draw in each section, in order: every row that meets the band
 * [from, to) of the scrolled content, and the rows whose keys are in `keep`.
 */
export function drawnRows(layout: RowLayout, from: number, to: number, keep: readonly (string | null)[]): number[][] {
  const drawn = layout.sections.map(({ rowsTop, tops }) => {
    const count = tops.length - 1;
    const first = firstEndingAfter(tops, from - rowsTop);
    const indices: number[] = [];
    for (let i = first; i < count && rowsTop + tops[i] < to; i += 1) indices.push(i);
    return indices;
  });
  for (const key of keep) {
    const place = key === null ? undefined : layout.places.get(key);
    if (!place) continue;
    const indices = drawn[place.section];
    if (indices.includes(place.index)) continue;
    indices.push(place.index);
    indices.sort((a, b) => a - b);
  }
  return drawn;
}

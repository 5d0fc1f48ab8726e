// Follows the list box's scroll position and size, measures the rows and headings it draws, and
// answers which rows to draw (see row-window.ts) with the layout that places them. Heights come
// from a ResizeObserver, after the browser's own layout, so no drawing waits on a layout read; a
// row not yet drawn counts with the height last measured for a row of its shape.
import { useLayoutEffect, useMemo, useReducer, useRef, useState, type RefObject } from 'react';
import { useKeptMemo, useKeptUpdate } from '@/lib/use-kept-memo';
import { OVERSCAN_PX, SCROLL_STEP_PX, type RowIndex, type RowLayout, type RowPlace, drawnRows, indexRows, placeRows } from './row-window';
import { type ShownRow, type ShownSection, shownInSamePlaces } from './row-motion';
import type { RowShape } from './row-shape';

/** Heights of a row of each shape (see row-shape.ts) and of a heading before one was measured. */
const FIRST_ROW_ESTIMATES = [32, 50];
const FIRST_HEADING_ESTIMATE = 32;

interface Viewport {
  top: number;
  height: number;
}

export interface RowWindow {
  layout: RowLayout;
  /** Per section, the indices of its rows to draw, in order. */
  drawn: number[][];
}

/** What the resize observer's callback works on: the rows as last drawn. */
interface Current {
  index: RowIndex;
  /** Per section, the indices of its rows drawn. */
  drawn: number[][];
  sectionIds: string[];
  shapes: Uint8Array[];
  heights: Float64Array[];
  layout: RowLayout;
}

/** Attempts at bringing a newly selected row into view while the rows around it are measured. */
const REVEAL_ATTEMPTS = 6;

const ROW_SELECTOR = '[data-row-key]';
const HEADING_SELECTOR = '[data-slot="section-heading"]';
const SECTION_SELECTOR = '[data-section]';

/** Whether the rows of `shown`, made from `before` by an edit in place, have the shapes `shapes` gives those of `before`. */
function sameShapes(shapes: readonly Uint8Array[], before: readonly ShownSection[], shown: readonly ShownSection[], shapeOf: (row: ShownRow) => RowShape): boolean {
  if (!shownInSamePlaces(before, shown)) return false;
  return shown.every(({ rows }, s) => before[s]!.rows === rows || rows.every((row, i) => row === before[s]!.rows[i] || shapeOf(row) === shapes[s]![i]));
}

function stepOf(scrollTop: number): number {
  return Math.floor(scrollTop / SCROLL_STEP_PX) * SCROLL_STEP_PX;
}

function borderHeight(entry: ResizeObserverEntry): number {
  const size = entry.borderBoxSize?.[0];
  return size ? size.blockSize : (entry.target as HTMLElement).offsetHeight;
}

/**
 * `keep`: keys of rows always drawn. `reveal`: the selected row's key; whenever it changes, the row
 * is scrolled into view at the nearest edge, again while the rows drawn around it are measured.
 * `shapeOf`: a row's shape, which gives its estimated height until it is drawn.
 */
export function useRowWindow(
  box: RefObject<HTMLElement | null>,
  shown: readonly ShownSection[],
  keep: readonly (string | null)[],
  reveal: string | null,
  shapeOf: (row: ShownRow) => RowShape,
): RowWindow {
  // Measured heights by row key and section id, kept across redrawings.
  const rowHeights = useRef(new Map<string, number>());
  const headingHeights = useRef(new Map<string, number>());
  // Per shape, the height of the first row of that shape measured (an estimate for the others).
  const shapeHeights = useRef([...FIRST_ROW_ESTIMATES]);
  const shapeMeasured = useRef([false, false]);
  const [measured, remeasure] = useReducer((n: number) => n + 1, 0);
  const revealed = useRef<string | null>(null);
  const revealedPlace = useRef<{ index: RowIndex | null; place: string | null }>({ index: null, place: null });
  const revealing = useRef({ key: null as string | null, attempts: 0, index: null as RowIndex | null });
  const [viewport, setViewport] = useState<Viewport>(() => ({ top: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight }));
  const current = useRef<Current | null>(null);
  const observer = useRef<ResizeObserver | null>(null);
  // Each watched element with the row key it was watched for (a row element may be handed to
  // another row).
  const observed = useRef(new Map<Element, string | undefined>());

  // Kept across a drawing React starts over (see use-kept-memo.ts): each is a pass over every row.
  // Rows edited in place (the same rows in the same places) keep the index, and the shapes and the
  // layout while no row changed its shape.
  const index = useKeptUpdate(
    () => indexRows(shown),
    (held, [was]) => (shownInSamePlaces(was as readonly ShownSection[], shown) ? held : null),
    [shown],
  );
  const shapes = useKeptUpdate(
    () => shown.map(({ rows }) => Uint8Array.from(rows, shapeOf)),
    (held, [was, wasShapeOf]) => (wasShapeOf === shapeOf && sameShapes(held, was as readonly ShownSection[], shown, shapeOf) ? held : null),
    [shown, shapeOf],
  );
  const heights = useKeptMemo(
    () =>
      index.keys.map((keys, s) =>
        Float64Array.from(keys, (key, i) => rowHeights.current.get(key) ?? shapeHeights.current[shapes[s][i]]),
      ),
    [index, shapes],
  );
  const layout = useKeptUpdate(
    () =>
      placeRows(
        index,
        heights,
        shown.map(({ section }) => (section.title === null ? 0 : (headingHeights.current.get(section.id) ?? FIRST_HEADING_ESTIMATE))),
      ),
    (held, [wasIndex, wasHeights, was, wasMeasured]) =>
      wasIndex === index && wasHeights === heights && wasMeasured === measured && shownInSamePlaces(was as readonly ShownSection[], shown) ? held : null,
    // `measured` places the rows again with the heights measured since.
    [index, heights, shown, measured],
  );
  const keepKey = keep.join('\n');
  const drawn = useMemo(() => {
    // At least a screen above and below: a screen scrolled at once is drawn already.
    const reach = Math.max(OVERSCAN_PX, viewport.height);
    return drawnRows(layout, viewport.top - reach, viewport.top + SCROLL_STEP_PX + viewport.height + reach, keepKey.split('\n'));
  }, [layout, viewport, keepKey]);
  // What is drawn now, for the resize observer (set once drawn: React may throw a render away).
  useLayoutEffect(() => {
    current.current = { index, drawn, sectionIds: shown.map(({ section }) => section.id), shapes, heights, layout };
  });

  // Set up before the first drawing is watched (layout effects run in order).
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const follow = () =>
      setViewport((old) => {
        const top = stepOf(element.scrollTop);
        const height = element.clientHeight || old.height;
        return old.top === top && old.height === height ? old : { top, height };
      });
    // Not read here: a new box is at the top, and reading its height now would lay the page out
    // before its first drawing and draw it twice. The window's height stands in until the size
    // observer reports the box's own, after the browser's layout.
    element.addEventListener('scroll', follow, { passive: true });
    const boxSize = new ResizeObserver(follow);
    boxSize.observe(element);

    // Runs after the browser's layout, before it paints: what it reports is laid out already.
    const sizes = new ResizeObserver((entries) => {
      const now = current.current;
      if (!now) return;
      const scrollTop = element.scrollTop;
      let shift = 0;
      let changed = false;
      // A row or heading above the visible part whose height differs from the one it was placed
      // with moves what is in view: the scroll position follows, so that it stays put (the list box
      // does this itself, with the browser's own scroll anchoring switched off, so every engine
      // behaves alike).
      const place = (section: number, i: number, height: number) => {
        const placed = now.heights[section];
        const old = placed[i];
        if (Math.abs(old - height) < 0.5) return;
        const { rowsTop, tops } = now.layout.sections[section];
        if (rowsTop + tops[i] < scrollTop) shift += height - old;
        placed[i] = height;
        changed = true;
      };
      // The places of the rows drawn, the ones reported (rather than a map of every row).
      let drawnPlaces: Map<string, RowPlace> | null = null;
      const placeOf = (key: string) => {
        if (drawnPlaces === null) {
          drawnPlaces = new Map();
          now.drawn.forEach((indices, section) => {
            for (const index of indices) drawnPlaces!.set(now.index.keys[section][index], { section, index });
          });
        }
        return drawnPlaces.get(key) ?? now.index.places.get(key);
      };
      const learned: number[] = [];
      for (const entry of entries) {
        const target = entry.target as HTMLElement;
        if (!target.isConnected) continue;
        const height = borderHeight(entry);
        const key = target.dataset.rowKey;
        if (key !== undefined) {
          rowHeights.current.set(key, height);
          const at = placeOf(key);
          if (!at) continue;
          const shape = now.shapes[at.section][at.index];
          if (!shapeMeasured.current[shape]) {
            shapeMeasured.current[shape] = true;
            if (Math.abs(shapeHeights.current[shape] - height) >= 0.5) learned.push(shape);
            shapeHeights.current[shape] = height;
          }
          place(at.section, at.index, height);
        } else if (target.dataset.slot === 'section-heading') {
          const id = target.parentElement?.dataset.section;
          if (id === undefined) continue;
          const old = headingHeights.current.get(id);
          if (old !== undefined && Math.abs(old - height) < 0.5) continue;
          headingHeights.current.set(id, height);
          const placed = old ?? FIRST_HEADING_ESTIMATE;
          const section = now.layout.sections[now.sectionIds.indexOf(id)];
          if (section && section.rowsTop - placed < scrollTop) shift += height - placed;
          changed = true;
        }
      }
      // A shape measured for the first time: the rows of that shape not yet drawn take its height.
      for (const shape of learned) {
        now.index.keys.forEach((keys, s) => {
          const shapes = now.shapes[s];
          for (let i = 0; i < keys.length; i += 1) {
            if (shapes[i] === shape && !rowHeights.current.has(keys[i])) place(s, i, shapeHeights.current[shape]);
          }
        });
      }
      if (shift !== 0) element.scrollTop = scrollTop + shift;
      // A list that became shorter may have moved the scroll position without a scroll event.
      follow();
      if (changed) remeasure();
    });
    observer.current = sizes;
    const watched = observed.current;
    return () => {
      element.removeEventListener('scroll', follow);
      boxSize.disconnect();
      sizes.disconnect();
      observer.current = null;
      watched.clear();
    };
  }, [box]);

  // After each drawing: the rows, headings and sections drawn are watched for their sizes (those
  // gone no longer), and a row to reveal is brought into view.
  useLayoutEffect(() => {
    const element = box.current;
    const sizes = observer.current;
    if (!element || !sizes) return;
    const watched = observed.current;
    const now = new Set<Element>(element.querySelectorAll(`${ROW_SELECTOR}, ${HEADING_SELECTOR}, ${SECTION_SELECTOR}`));
    watched.forEach((_key, node) => {
      if (!now.has(node)) {
        sizes.unobserve(node);
        watched.delete(node);
      }
    });
    for (const node of now) {
      const key = (node as HTMLElement).dataset.rowKey;
      if (watched.has(node) && watched.get(node) === key) continue;
      // Watched again when it shows another row: the observer reports its size anew (it reports
      // changes only, and the new row may be as high as the old one was).
      if (watched.has(node)) sizes.unobserve(node);
      sizes.observe(node);
      watched.set(node, key);
    }

    // The row to reveal is brought into view when it changes, and again when it moves to another
    // place among the rows while the list box holds the keyboard (a selected task completed into
    // "Completed" is followed there).
    const placeOf = () => {
      const place = reveal === null ? undefined : index.places.get(reveal);
      return place ? `${place.section}:${place.index}` : null;
    };
    if (reveal !== revealed.current) {
      revealed.current = reveal;
      revealing.current = { key: reveal, attempts: REVEAL_ATTEMPTS, index };
      revealedPlace.current = { index, place: placeOf() };
    } else if (reveal !== null && revealedPlace.current.index !== index) {
      const place = placeOf();
      const moved = place !== null && revealedPlace.current.place !== null && place !== revealedPlace.current.place;
      if (moved && element.contains(document.activeElement)) {
        revealing.current = { key: reveal, attempts: REVEAL_ATTEMPTS, index };
      }
      revealedPlace.current = { index, place };
    }
    const wanted = revealing.current;
    if (wanted.key === null) return;
    const row = element.querySelector<HTMLElement>(`[data-task-id="${CSS.escape(wanted.key)}"]`);
    if (!row) {
      // The row may come with the next set of rows (drawn a moment after the selection changed);
      // a set without it ends the wait.
      if (wanted.index !== index) wanted.key = null;
      return;
    }
    const view = element.getBoundingClientRect();
    const place = row.getBoundingClientRect();
    if (wanted.attempts <= 0 || (place.top >= view.top && place.bottom <= view.bottom)) {
      wanted.key = null;
    } else {
      wanted.attempts -= 1;
      row.scrollIntoView({ block: 'nearest' });
    }
  });

  return { layout, drawn };
}

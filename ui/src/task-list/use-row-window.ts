// Follows the list box's scroll position and size, measures the rows and headings it draws, and
// answers which rows to draw (see row-window.ts) with the layout that places them.
import { useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type RefObject } from 'react';
import { OVERSCAN_PX, SCROLL_STEP_PX, type RowLayout, drawnRows, indexRows, placeRows } from './row-window';
import type { ShownSection } from './row-motion';

/** Height of a row not yet drawn when no row has been measured yet. */
const FIRST_ROW_ESTIMATE = 36;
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

class Heights {
  private readonly known = new Map<string, number>();
  private sum = 0;

  constructor(private readonly fallback: number) {}

  get(key: string): number {
    return this.known.get(key) ?? (this.known.size === 0 ? this.fallback : this.sum / this.known.size);
  }

  /** Records a measured height; answers whether it differs from the one known before. */
  set(key: string, height: number): boolean {
    const old = this.known.get(key);
    if (old !== undefined && Math.abs(old - height) < 0.5) return false;
    this.sum += height - (old ?? 0);
    this.known.set(key, height);
    return true;
  }
}

/** Attempts at bringing a newly selected row into view while the rows around it are measured. */
const REVEAL_ATTEMPTS = 6;

/**
 * `keep`: keys of rows always drawn. `reveal`: the selected row's key; whenever it changes, the row
 * is scrolled into view at the nearest edge, again while the rows drawn around it are measured.
 */
export function useRowWindow(
  box: RefObject<HTMLElement | null>,
  shown: readonly ShownSection[],
  keep: readonly (string | null)[],
  reveal: string | null,
): RowWindow {
  const rows = useRef(new Heights(FIRST_ROW_ESTIMATE));
  const headings = useRef(new Heights(FIRST_HEADING_ESTIMATE));
  const [measured, remeasure] = useReducer((n: number) => n + 1, 0);
  const revealed = useRef<string | null>(null);
  const revealing = useRef({ key: null as string | null, attempts: 0 });
  const [viewport, setViewport] = useState<Viewport>(() => ({ top: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight }));

  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const follow = () =>
      setViewport((old) => {
        const top = Math.floor(element.scrollTop / SCROLL_STEP_PX) * SCROLL_STEP_PX;
        const height = element.clientHeight || old.height;
        return old.top === top && old.height === height ? old : { top, height };
      });
    follow();
    element.addEventListener('scroll', follow, { passive: true });
    const resize = new ResizeObserver(follow);
    resize.observe(element);
    return () => {
      element.removeEventListener('scroll', follow);
      resize.disconnect();
    };
  }, [box]);

  // Heights are known by row key across redrawings; each new set of rows starts from them.
  const index = useMemo(() => indexRows(shown), [shown]);
  const heights = useMemo(() => index.keys.map((keys) => Float64Array.from(keys, (key) => rows.current.get(key))), [index]);
  const layout = useMemo(
    () =>
      placeRows(
        index,
        heights,
        shown.map(({ section }) => (section.title === null ? 0 : headings.current.get(section.id))),
      ),
    // `measured` places the rows again with the heights measured since.
    [index, heights, shown, measured],
  );
  const keepKey = keep.join('\n');
  const drawn = useMemo(() => {
    const reach = Math.max(OVERSCAN_PX, viewport.height);
    return drawnRows(layout, viewport.top - reach, viewport.top + SCROLL_STEP_PX + viewport.height + reach, keepKey.split('\n'));
  }, [layout, viewport, keepKey]);

  // After each drawing: the heights of what was drawn; a difference lays the rows out again.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    let changed = false;
    // A row drawn above the visible part for the first time may be taller or shorter than the
    // estimate it replaced: the scroll position follows, so that what is in view stays put (the
    // list box does this itself, with the browser's own scroll anchoring switched off, so every
    // engine behaves alike).
    let shift = 0;
    const scrollTop = element.scrollTop;
    for (const row of element.querySelectorAll<HTMLElement>('[data-row-key]')) {
      const key = row.dataset.rowKey!;
      const height = row.offsetHeight;
      rows.current.set(key, height);
      const place = index.places.get(key);
      const placed = place && heights[place.section];
      if (placed && Math.abs(placed[place.index] - height) >= 0.5) {
        if (row.offsetTop < scrollTop) shift += height - placed[place.index];
        placed[place.index] = height;
        changed = true;
      }
    }
    if (shift !== 0) element.scrollTop = scrollTop + shift;
    for (const heading of element.querySelectorAll<HTMLElement>('[data-slot="section-heading"]')) {
      const id = heading.parentElement?.dataset.section;
      if (id !== undefined && headings.current.set(id, heading.offsetHeight)) changed = true;
    }
    if (reveal !== revealed.current) {
      revealed.current = reveal;
      revealing.current = { key: reveal, attempts: REVEAL_ATTEMPTS };
    }
    const wanted = revealing.current;
    if (wanted.key !== null && !changed) {
      const row = element.querySelector<HTMLElement>(`[data-task-id="${CSS.escape(wanted.key)}"]`);
      const view = element.getBoundingClientRect();
      const place = row?.getBoundingClientRect();
      if (!row || !place || wanted.attempts <= 0 || (place.top >= view.top && place.bottom <= view.bottom)) {
        wanted.key = null;
      } else {
        wanted.attempts -= 1;
        row.scrollIntoView({ block: 'nearest' });
      }
    }
    // A list that became shorter may have moved the scroll position without a scroll event.
    const top = Math.floor(element.scrollTop / SCROLL_STEP_PX) * SCROLL_STEP_PX;
    if (top !== viewport.top) setViewport((old) => ({ ...old, top }));
    if (changed) remeasure();
  });

  return { layout, drawn };
}

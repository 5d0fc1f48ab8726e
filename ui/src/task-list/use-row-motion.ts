// The rows' animations: rows that leave stay a moment as fading rows (the list is drawn again
// without them after 240 ms) and moved rows glide to their new place. A change of more than 20
// rows, or the user's wish for reduced motion, draws the new rows at once; so does a change before
// the glide's module has loaded (it loads after the first drawing).
import { useEffect, useLayoutEffect, useReducer, useRef, type RefObject } from 'react';
import { useKeptUpdate } from '@/lib/use-kept-memo';
import { useReducedMotionConfig } from 'motion/react';
import { rowGlideModule } from '@/app/later-screens';
import { type ViewSection, rowsInSamePlaces } from '@/logic/sections';
import { SETTLE_MS, type ShownSection, glides, rowChange, shownAfterEdit, withLeavingRows } from './row-motion';

interface Step {
  sections: readonly ViewSection[];
  before: readonly ViewSection[];
  leaving: ReadonlySet<string>;
  animate: boolean;
  /** Where each drawn row was before this step or its settling (only for a step that animates). */
  places: ReadonlyMap<string, number>;
}

const NONE: ReadonlySet<string> = new Set();
const NOWHERE: ReadonlyMap<string, number> = new Map();

/** Each drawn row's offset in the box, as last drawn. */
function rowPlaces(box: HTMLElement | null): Map<string, number> {
  const places = new Map<string, number>();
  if (!box) return places;
  for (const element of box.querySelectorAll<HTMLElement>('[data-row-key]')) places.set(element.dataset.rowKey!, element.offsetTop);
  return places;
}

export function useRowMotion(sections: readonly ViewSection[], container: RefObject<HTMLElement | null>): ShownSection[] {
  const reduced = useReducedMotionConfig() === true;
  const step = useRef<Step | null>(null);
  const [settled, settle] = useReducer((n: number) => n + 1, 0);

  // Worked out once per new set of sections (rendering twice gives the same step).
  if (step.current === null || step.current.sections !== sections) {
    const first = step.current === null;
    const before = step.current?.sections ?? [];
    const change = rowChange(before, sections);
    const animated = !first && !reduced && change.animate;
    // Only a step that animates needs the old places: read from the drawing still shown, before
    // this step replaces it, so that no other drawing waits on a layout read.
    step.current = {
      sections,
      before,
      leaving: animated ? new Set(change.leaving) : NONE,
      animate: animated,
      places: animated ? rowPlaces(container.current) : NOWHERE,
    };
  }
  const current = step.current;

  useEffect(() => {
    if (current.leaving.size === 0) return;
    const timer = setTimeout(() => {
      current.leaving = NONE;
      // The rows after the ones that go glide up into their place.
      current.places = rowPlaces(container.current);
      settle();
    }, SETTLE_MS);
    return () => clearTimeout(timer);
  }, [current, container]);

  const shown = useKeptUpdate(
    () => withLeavingRows(current.before, current.sections, current.leaving),
    // Tasks edited in place: the rows drawn last, the edited ones new.
    (held, [was]) => {
      const step = was as Step;
      if (step.sections !== current.before || current.leaving.size > 0 || !rowsInSamePlaces(current.before, current.sections)) return null;
      return shownAfterEdit(held, current.sections);
    },
    // `settled` redraws without the leaving rows.
    [current, settled],
  );

  // Moved rows glide from their old place.
  useLayoutEffect(() => {
    const box = container.current;
    const glide = rowGlideModule.current()?.glide;
    if (!box || !current.animate || !glide) return;
    const { places } = current;
    for (const element of box.querySelectorAll<HTMLElement>('[data-row-key]')) {
      const old = places.get(element.dataset.rowKey!);
      const top = element.offsetTop;
      if (old !== undefined && glides(old, top, box.scrollTop, box.clientHeight)) {
        glide(element, old - top);
      }
    }
  }, [shown, current, container]);

  return shown;
}

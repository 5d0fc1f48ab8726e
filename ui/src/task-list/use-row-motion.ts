// The rows' animations: rows that leave stay a moment as fading rows (the list is drawn again
// without them after 240 ms) and moved rows glide to their new place. A change of more than 20
// rows, or the user's wish for reduced motion, draws the new rows at once.
import { useEffect, useLayoutEffect, useReducer, useRef, type RefObject } from 'react';
import { useKeptMemo } from '@/lib/use-kept-memo';
import { animate, useReducedMotionConfig } from 'motion/react';
import type { ViewSection } from '@/logic/sections';
import { GLIDE_MS, SETTLE_MS, type ShownSection, glides, rowChange, withLeavingRows } from './row-motion';

interface Step {
  sections: readonly ViewSection[];
  before: readonly ViewSection[];
  leaving: ReadonlySet<string>;
  animate: boolean;
}

const NONE: ReadonlySet<string> = new Set();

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
    step.current = { sections, before, leaving: animated ? new Set(change.leaving) : NONE, animate: animated };
  }
  const current = step.current;

  useEffect(() => {
    if (current.leaving.size === 0) return;
    const timer = setTimeout(() => {
      current.leaving = NONE;
      settle();
    }, SETTLE_MS);
    return () => clearTimeout(timer);
  }, [current]);

  const shown = useKeptMemo(
    () => withLeavingRows(current.before, current.sections, current.leaving),
    // `settled` redraws without the leaving rows.
    [current, settled],
  );

  // Moved rows glide from their old place (measured after the previous drawing).
  const places = useRef(new Map<string, number>());
  useLayoutEffect(() => {
    const box = container.current;
    if (!box) return;
    const next = new Map<string, number>();
    const elements = box.querySelectorAll<HTMLElement>('[data-row-key]');
    for (const element of elements) {
      const key = element.dataset.rowKey!;
      const top = element.offsetTop;
      next.set(key, top);
      const old = places.current.get(key);
      if (current.animate && old !== undefined && glides(old, top, box.scrollTop, box.clientHeight)) {
        animate(element, { y: [old - top, 0] }, { duration: GLIDE_MS / 1000, ease: [0.22, 1, 0.36, 1] });
      }
    }
    places.current = next;
  }, [shown, current, container]);

  return shown;
}

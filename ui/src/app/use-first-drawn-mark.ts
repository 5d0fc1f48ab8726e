// The page's own timing mark for the signed-in screen first drawn with the first snapshot applied:
// "quorvel-first-snapshot-drawn", set once per page after the frame that shows it has been painted
// (that screen's drawing kept from the start before, when it was put up ahead of React, counts).
import { useLayoutEffect } from 'react';

export const FIRST_DRAWN_MARK = 'quorvel-first-snapshot-drawn';

let marked = false;
let drawnMarked = false;

/** Sets the first-drawn mark after the next painted frame, once per page (the drawing put up before React, or React's). */
export function markFirstDrawn(): void {
  if (drawnMarked) return;
  drawnMarked = true;
  // The frame's callbacks run before its paint; a task queued from there runs after it.
  requestAnimationFrame(() => setTimeout(() => performance.mark(FIRST_DRAWN_MARK), 0));
}

/** For the signed-in frame, which mounts once the first snapshot is in the store. */
export function useFirstDrawnMark(): void {
  useLayoutEffect(() => {
    if (marked) return;
    marked = true;
    // React has rendered and committed the frame; what follows is the browser's layout and paint.
    performance.mark('quorvel-first-screen-committed');
    markFirstDrawn();
  }, []);
}

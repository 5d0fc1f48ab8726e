// The first-drawn mark for the signed-in screen first drawn by React with the first snapshot
// applied (see lib/first-drawn-mark; the drawing put up ahead of React counts as well).
import { useLayoutEffect } from 'react';
import { markFirstDrawn } from '@/lib/first-drawn-mark';

let marked = false;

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

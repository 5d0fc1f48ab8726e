// The page's own timing mark for the main window's first screen painted: "quorvel-first-snapshot-drawn",
// set once per page after the frame that shows it (the drawing kept from the start before, or React's).
// Free of React: the early first-screen script sets it too.

export const FIRST_DRAWN_MARK = 'quorvel-first-snapshot-drawn';

let drawnMarked = false;

/** Sets the first-drawn mark after the next painted frame, once per page. */
export function markFirstDrawn(): void {
  if (drawnMarked) return;
  drawnMarked = true;
  // The frame's callbacks run before its paint; a task queued from there runs after it.
  requestAnimationFrame(() => setTimeout(() => performance.mark(FIRST_DRAWN_MARK), 0));
}

// The page's own timing mark for the main window's first screen painted: "quorvel-first-snapshot-drawn",
// set once per page after the frame that shows it (the drawing kept from the start before, or React's).
// Free of React: the early first-screen script sets it too.

export const FIRST_DRAWN_MARK = 'quorvel-first-snapshot-drawn';

let drawnMarked = false;

/**
 * Sets the first-drawn mark after the next painted frame, once per page. A hidden page paints
 * nothing: its mark waits for the first frame once its window is shown (an animation callback
 * asked for while hidden may run before the page is painted).
 */
export function markFirstDrawn(): void {
  if (drawnMarked) return;
  drawnMarked = true;
  // The frame's callbacks run before its paint; a task queued from there runs after it.
  const afterNextFrame = () => requestAnimationFrame(() => setTimeout(() => performance.mark(FIRST_DRAWN_MARK), 0));
  if (document.visibilityState !== 'hidden') {
    afterNextFrame();
    return;
  }
  const shown = () => {
    if (document.visibilityState === 'hidden') return;
    document.removeEventListener('visibilitychange', shown);
    afterNextFrame();
  };
  document.addEventListener('visibilitychange', shown);
}

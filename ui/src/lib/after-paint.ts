// Waiting for the frame that shows what the page has just put up, in a window that may still be
// hidden: such a window draws no frame until the program shows it on the ready signal.
import { readySent } from '@/bridge/ready';

/** The longest each step waits: the window to be shown, then its frame. */
export const PAINT_WAIT_MS = 250;

/**
 * Settles once the next frame has been painted, after the ready signal has been answered (the
 * window is shown on it); a window kept hidden, or a frame that does not come soon, is not waited for.
 */
export async function afterPaint(): Promise<void> {
  await readySent();
  if (document.visibilityState === 'hidden') {
    await new Promise<void>((shown) => {
      document.addEventListener('visibilitychange', () => shown(), { once: true });
      setTimeout(shown, PAINT_WAIT_MS);
    });
  }
  if (document.visibilityState === 'hidden') return;
  await new Promise<void>((painted) => {
    setTimeout(painted, PAINT_WAIT_MS);
    // The frame's callbacks run before its paint; a task queued from there runs after it.
    requestAnimationFrame(() => setTimeout(painted, 0));
  });
}

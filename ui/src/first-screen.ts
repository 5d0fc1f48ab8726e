// The main window's first screen as drawn at the start before, put up by the page's entry while
// React and the screens' code have not loaded yet (see lib/drawn-screen for when it may go up).
import { pageFirstPart } from '@/bridge/first-part';
import { signalReady } from '@/bridge/ready';
import { afterPaint } from '@/lib/after-paint';
import { drawnScreenFor, pageEnvironment, putUpDrawnScreen } from '@/lib/drawn-screen';
import { markFirstDrawn } from '@/lib/first-drawn-mark';
import { loadPageFaces } from '@/lib/page-faces';

/**
 * Puts up the first screen as drawn at the start before, when the first part is the same as then,
 * and settles once it is painted (at once when none goes up): the window is shown with it, and
 * only then do React and the screens' code load and run, which would hold up that frame.
 */
export async function putUpRememberedScreen(): Promise<void> {
  const html = await drawnScreenFor(pageFirstPart.peek(), pageEnvironment());
  if (html === null) return;
  // Its faces first: laid out and painted while one is still coming, the drawing would be laid
  // out twice, the first time in stand-in faces looked up one by one.
  await loadPageFaces(html);
  // The hidden window is shown on this signal, which leaves at once: the drawing goes in and is
  // laid out in this same task while the window is shown, before the page's next frame.
  signalReady();
  if (!putUpDrawnScreen(html)) return;
  // Its style and layout are worked out now, while the window is shown and mapped: the first
  // frame after the show then only paints (a hidden page does no rendering of its own).
  document.body.getBoundingClientRect();
  markFirstDrawn();
  await afterPaint();
}

// The main window's first screen as drawn at the start before, put up by the page's entry while
// React and the screens' code have not loaded yet (see lib/drawn-screen for when it may go up).
import { pageFirstPart } from '@/bridge/first-part';
import { signalReady } from '@/bridge/ready';
import { afterPaint } from '@/lib/after-paint';
import { drawnScreenFor, pageEnvironment, putUpDrawnScreen } from '@/lib/drawn-screen';
import { markFirstDrawn } from '@/lib/first-drawn-mark';

/**
 * Puts up the first screen as drawn at the start before, when the first part is the same as then,
 * and settles once it is painted (at once when none goes up): the window is shown with it, and
 * only then do React and the screens' code load and run, which would hold up that frame.
 */
export async function putUpRememberedScreen(): Promise<void> {
  const html = await drawnScreenFor(pageFirstPart.peek(), pageEnvironment());
  if (html === null) return;
  // The hidden window is shown on this signal, which crosses while the drawing goes in: that
  // happens in this same task, before the page's next frame.
  signalReady();
  if (!putUpDrawnScreen(html)) return;
  markFirstDrawn();
  await afterPaint();
}

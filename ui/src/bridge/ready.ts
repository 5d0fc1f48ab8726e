// The ready handshake: tells the native side the window has drawn, so that it may be shown.
import { shellBridge } from './shell';

export interface ReadyDeps {
  /** True while the page is not shown: its window waits for this signal to be shown at all. */
  hidden(): boolean;
  requestFrame(callback: () => void): void;
  setTimer(callback: () => void, ms: number): void;
  send(): Promise<unknown>;
}

/** Delay of the timer that stands in for a frame that never comes (a hidden view draws none). */
export const READY_TIMER_MS = 60;

/**
 * A ready signal: the first call schedules the next frame and a 60 ms timer; whichever fires first
 * sends `window_ready`, once for the life of the page (StrictMode mounts twice). A hidden page sends
 * it at once: it draws no frame before its window is shown, and the window is shown on this signal.
 * Failures are ignored.
 *
 * `following()` is called once the page follows its events. The program hands the start's data
 * notice over on the ready signal, so a page that signalled before it subscribed (its first screen
 * up before the whole list was in) signals once more then, after the first one; a page that had not
 * signalled yet sends nothing more.
 */
export function createReadySignal(deps: ReadyDeps): (() => void) & { following(): void } {
  let scheduled = false;
  let sent: Promise<unknown> | null = null;
  let followed = false;
  const fire = () => {
    sent ??= deps.send().catch(() => {});
  };
  const signal = () => {
    if (scheduled) return;
    scheduled = true;
    if (deps.hidden()) {
      fire();
      return;
    }
    deps.requestFrame(fire);
    deps.setTimer(fire, READY_TIMER_MS);
  };
  const following = () => {
    if (followed) return;
    followed = true;
    if (!scheduled) return;
    // A frame may still be pending: the first signal goes now, the second behind it.
    fire();
    void sent!.then(() => deps.send().catch(() => {}));
  };
  return Object.assign(signal, { following });
}

let pageSignal: ReturnType<typeof createReadySignal> | undefined;
let markSent: () => void = () => {};
const sent = new Promise<void>((resolve) => (markSent = resolve));

/**
 * Sends `window_ready` once (only inside the shell). A hidden page's signal leaves before this
 * returns, not in a later microtask: whatever the caller does next in the same task (putting its
 * first screen up and laying it out) then runs while the program shows the window.
 */
export function signalReady(): void {
  const shell = shellBridge();
  if (!shell) {
    markSent();
    return;
  }
  pageSignal ??= createReadySignal({
    hidden: () => document.visibilityState === 'hidden',
    requestFrame: (callback) => window.requestAnimationFrame(() => callback()),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    send: () => shell.invoke('window_ready', {}).finally(markSent),
  });
  pageSignal();
}

/** Tells the program once more, where needed, that the page is ready: it now follows its events. */
export function signalFollowing(): void {
  pageSignal?.following();
}

/** Settles once `window_ready` has been answered or refused (at once outside the shell), after `signalReady`. */
export function readySent(): Promise<void> {
  return sent;
}

// Quitting from the page: every quit path of the main window (Ctrl+Q, the palette's "Quit Quorvel")
// goes through one function. The program saves its cache on exit but neither pushes nor waits for
// running commands, so the page first moves the focus out of the field being edited (the detail
// pane sends its title and notes when they lose the focus), then waits until no tracked request is
// under way, at most 2 s, and only then asks the program to quit.

export const QUIT_WAIT_MS = 2000;

export interface QuitDeps {
  /** Moves the focus out of the element that holds it. */
  blurActive(): void;
  /** Tracked requests under way. */
  inflight(): number;
  /** Calls the listener whenever the state that `inflight` reads changes; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
  /** Sends `quit_app`. */
  quit(): Promise<void>;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** Resolves when nothing is in flight, or after `ms`, whichever comes first. */
function settled(deps: QuitDeps, ms: number): Promise<void> {
  return new Promise((resolve) => {
    let unsubscribe = () => {};
    let timer: unknown = null;
    const finish = () => {
      unsubscribe();
      if (timer !== null) deps.clearTimeout(timer);
      resolve();
    };
    timer = deps.setTimeout(finish, ms);
    // Requests that leaving the field started are tracked by the time a task of the event loop has run.
    deps.setTimeout(() => {
      if (deps.inflight() === 0) return finish();
      unsubscribe = deps.subscribe(() => {
        if (deps.inflight() === 0) finish();
      });
    }, 0);
  });
}

/** The page's quit function: calls while one quit is under way join it; a failed `quit_app` may be tried again. */
export function createQuit(deps: QuitDeps): () => Promise<void> {
  let running: Promise<void> | null = null;
  return () => {
    running ??= (async () => {
      deps.blurActive();
      await settled(deps, QUIT_WAIT_MS);
      try {
        await deps.quit();
      } catch {
        running = null;
      }
    })();
    return running;
  };
}

// The main window's start: the store's first state, then the ready signal, then (signed in) the
// first automatic synchronisation, once per page however often the root mounts. A page loaded again
// after a crash also opens the task whose title or notes were being typed, with that text.
import { readySent, signalFollowing, signalReady } from '@/bridge/ready';
import type { UiStoreApi } from '@/store/ui-store';
import { restoreKeptDrafts } from '@/task-detail/drafts';

export interface StartDeps {
  signalReady(): void;
  /** Once the page follows its events: a signal sent before that is sent again. */
  signalFollowing(): void;
  /** Settles once the ready signal has gone out. */
  readySent(): Promise<void>;
  /** Once the store holds the tasks: puts back the texts the shell kept from before a crash. */
  restoreDrafts?(): Promise<void>;
}

const pageDeps: StartDeps = { signalReady, signalFollowing, readySent, restoreDrafts: restoreKeptDrafts };
const starts = new WeakMap<UiStoreApi, Promise<void>>();

/** Rejects with the error of a failed `init`; the ready signal is sent either way. */
export function startMainWindow(store: UiStoreApi, deps: StartDeps = pageDeps): Promise<void> {
  let start = starts.get(store);
  if (!start) {
    // The window may be shown with the first screen's part of the data: the rest is read after.
    const unsubscribe = store.subscribe((state) => {
      if (state.firstPart) deps.signalReady();
    });
    start = store
      .getState()
      .init()
      .then(
        async () => {
          unsubscribe();
          deps.signalFollowing();
          deps.signalReady();
          void deps.restoreDrafts?.().catch(() => {});
          if (store.getState().account === null) return;
          // The window is shown first; the synchronisation follows.
          await deps.readySent();
          void store.getState().sync(false);
        },
        (error: unknown) => {
          unsubscribe();
          deps.signalReady();
          throw error;
        },
      );
    starts.set(store, start);
  }
  return start;
}

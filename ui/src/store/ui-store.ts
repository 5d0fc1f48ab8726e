// The main window's one state store (zustand): screens subscribe to slices of it, and code outside
// components reads and changes it directly through `uiStore.getState()`.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { backendApi } from '@/bridge/backend-api';
import { pageSnapshot } from '@/bridge/early-snapshot';
import { pageFirstPart } from '@/bridge/first-part';
import { keepDrawnScreen, pageEnvironment } from '@/lib/drawn-screen';
import { listenBackend } from '@/bridge/backend';
import { readySent } from '@/bridge/ready';
import { pageStorage } from '@/lib/prefs';
import type { StoreContext, StoreDeps } from './context';
import { listActions } from './list-actions';
import { panelActions } from './panel-actions';
import { searchActions } from './search-actions';
import { applyChanges, applySnapshot } from './snapshot';
import { syncActions } from './sync-actions';
import { taskActions } from './task-actions';
import { sonnerToasts } from './toasts';
import { initialState, type UiStore } from './ui-state';
import { undoActions } from './undo-actions';
import { viewActions } from './view-actions';

export type UiStoreApi = StoreApi<UiStore>;

/** The longest the start waits for the frame that shows the first screen's part. */
const PAINT_WAIT_MS = 250;

export function createUiStore(deps: StoreDeps): UiStoreApi {
  return createStore<UiStore>()((set, get) => {
    const ctx: StoreContext = { get, set, deps };
    return {
      ...initialState(deps.storage),
      applySnapshot: (snapshot, force = false) => applySnapshot(ctx, snapshot, force),
      applyChanges: (changes, force = false) => applyChanges(ctx, changes, force),
      ...syncActions(ctx),
      ...viewActions(ctx),
      ...panelActions(ctx),
      ...taskActions(ctx),
      ...undoActions(ctx),
      ...listActions(ctx),
      ...searchActions(ctx),
    };
  });
}

/** The page's store, over the native side and the page's local storage. */
export const uiStore: UiStoreApi = createUiStore({
  api: backendApi,
  readSnapshot: pageSnapshot.read,
  readFirstPart: pageFirstPart.read,
  afterPaint: async () => {
    // The window is shown once the ready signal is answered (the start sends it for the first
    // part); a window kept hidden draws no frame, and a frame that does not come soon is not waited for.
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
  },
  keepFirstScreen: (part) => {
    // Only what the window has shown: a page still hidden has drawn nothing.
    const root = document.getElementById('root');
    if (root && document.visibilityState !== 'hidden') keepDrawnScreen(part, root.innerHTML, pageEnvironment());
  },
  listen: listenBackend,
  toasts: sonnerToasts,
  storage: pageStorage(),
  randomId: () => crypto.randomUUID(),
});

/** A slice of the page's store; the component renders again when it changes. */
export function useUi<T>(selector: (state: UiStore) => T): T {
  return useStore(uiStore, selector);
}

// The main window's one state store (zustand): screens subscribe to slices of it, and code outside
// components reads and changes it directly through `uiStore.getState()`.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { backendApi } from '@/bridge/backend-api';
import { pageSnapshot } from '@/bridge/early-snapshot';
import { pageFirstPart } from '@/bridge/first-part';
import { afterPaint } from '@/lib/after-paint';
import { keepDrawnScreen, pageEnvironment, shownMarkup } from '@/lib/drawn-screen';
import { listenBackend } from '@/bridge/backend';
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

export function createUiStore(deps: StoreDeps): UiStoreApi {
  return createStore<UiStore>()((set, get) => {
    const ctx: StoreContext = { get, set, deps };
    return {
      ...initialState(deps.storage),
      applySnapshot: (snapshot) => applySnapshot(ctx, snapshot),
      applyChanges: (changes) => applyChanges(ctx, changes),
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
  // The window is shown once the ready signal is answered (the start sends it for the first part).
  afterPaint,
  keepFirstScreen: (part) => {
    // Only what the window has shown: a page still hidden has drawn nothing.
    const root = document.getElementById('root');
    if (root && document.visibilityState !== 'hidden') keepDrawnScreen(part, shownMarkup(root), pageEnvironment());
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

// The main window's quit function, over the page's store and the native `quit_app`.
import { backendApi } from '@/bridge/backend-api';
import { uiStore } from '@/store/ui-store';
import { createQuit } from './quit';

export const quitPage = createQuit({
  blurActive: () => {
    const active = document.activeElement;
    if (active instanceof HTMLElement) active.blur();
  },
  inflight: () => uiStore.getState().inflight,
  subscribe: (listener) => uiStore.subscribe(listener),
  quit: () => backendApi.quitApp(),
  setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
});

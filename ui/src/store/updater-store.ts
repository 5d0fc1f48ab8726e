// The program's own updates: whether this copy can update itself, the check, the download with
// its progress, and the install that ends in a restart.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { backendApi } from '@/bridge/backend-api';
import { errorOf } from '@/bridge/backend';
import { shellBridge, type QuorvelShell } from '@/bridge/shell';
import { pageStorage, readPref, writePref } from '@/lib/prefs';
import { type Toasts, sonnerToasts } from './toasts';

export type UpdatePhase = 'idle' | 'checking' | 'downloading' | 'ready' | 'installing' | 'error';

export interface UpdaterState {
  phase: UpdatePhase;
  /** Version of the update found. */
  version: string | null;
  /** Download progress from 0 to 1; null while the size is not reported. */
  progress: number | null;
  error: string | null;
  /** Milliseconds since the epoch of the last answer of the check. */
  lastChecked: number | null;
  autoCheck: boolean;
  supported: boolean;
}

export interface UpdaterActions {
  /** Asks once per page whether this copy can update itself; later calls answer the same promise. */
  detectSupport(): Promise<void>;
  check(manual?: boolean): Promise<void>;
  install(): Promise<void>;
  setAutoCheck(on: boolean): void;
}

export type UpdaterStore = UpdaterState & UpdaterActions;

export interface UpdaterDeps {
  /** The shell's bridge; undefined outside the program. */
  shell: QuorvelShell | undefined;
  updatesSupported(): Promise<boolean>;
  prepareForUpdate(): Promise<void>;
  toasts: Toasts;
  storage: Storage | undefined;
}

export const READY_TOAST_ID = 'update-ready';
export const READY_TOAST_MS = 20_000;

const messageOf = (rejection: unknown) => errorOf(rejection).message;

export function createUpdaterStore(deps: UpdaterDeps): StoreApi<UpdaterStore> {
  return createStore<UpdaterStore>()((set, get) => {
    let detected: Promise<void> | undefined;
    /** An update is downloaded and waits to be installed. */
    let downloaded = false;

    const install = async (): Promise<void> => {
      if (!downloaded || !deps.shell || get().phase === 'installing') return;
      set({ phase: 'installing' });
      try {
        await deps.prepareForUpdate();
        await deps.shell.updater.install();
        await deps.shell.restart();
      } catch (rejection) {
        const message = messageOf(rejection);
        set({ phase: 'ready', error: message });
        deps.toasts.show('error', `Couldn't install the update: ${message}`);
      }
    };

    const readyToast = (): void => {
      deps.toasts.show('message', `Quorvel ${get().version ?? ''} is ready`, {
        id: READY_TOAST_ID,
        description: 'Restart the app to finish updating. Your tasks are kept.',
        duration: READY_TOAST_MS,
        action: { label: 'Restart now', onClick: () => void install() },
      });
    };

    return {
      phase: 'idle',
      version: null,
      progress: null,
      error: null,
      lastChecked: null,
      autoCheck: readPref<unknown>('auto-update', true, deps.storage) !== false,
      supported: false,

      detectSupport() {
        detected ??= (deps.shell ? deps.updatesSupported().catch(() => false) : Promise.resolve(false)).then((supported) =>
          set({ supported: supported === true }),
        );
        return detected;
      },

      async check(manual = false) {
        const { supported, phase } = get();
        const updater = deps.shell?.updater;
        if (!supported || !updater || phase === 'checking' || phase === 'downloading' || phase === 'installing') return;
        if (phase === 'ready') {
          if (manual) readyToast();
          return;
        }
        set({ phase: 'checking', error: null });
        try {
          const found = await updater.check();
          set({ lastChecked: Date.now() });
          if (!found) {
            set({ phase: 'idle' });
            if (manual) deps.toasts.show('success', 'Quorvel is up to date');
            return;
          }
          set({ phase: 'downloading', version: found.version, progress: null });
          let total = 0;
          let received = 0;
          await updater.download((event) => {
            if (event.kind === 'started') total = event.contentLength ?? 0;
            else if (event.kind === 'progress') {
              received += event.chunkLength;
              if (total > 0) set({ progress: Math.min(1, received / total) });
            }
          });
          downloaded = true;
          set({ phase: 'ready', progress: 1 });
          readyToast();
        } catch (rejection) {
          const message = messageOf(rejection);
          set({ phase: 'error', error: message });
          if (manual) deps.toasts.show('error', `Couldn't update: ${message}`);
        }
      },

      install,

      setAutoCheck(on: boolean) {
        writePref('auto-update', on, deps.storage);
        set({ autoCheck: on });
      },
    };
  });
}

/** The page's update state. */
export const updaterStore: StoreApi<UpdaterStore> = createUpdaterStore({
  shell: shellBridge(),
  updatesSupported: () => backendApi.updatesSupported(),
  prepareForUpdate: () => backendApi.prepareForUpdate(),
  toasts: sonnerToasts,
  storage: pageStorage(),
});

export function useUpdater<T>(selector: (state: UpdaterStore) => T): T {
  return useStore(updaterStore, selector);
}

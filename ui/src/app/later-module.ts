// A part of the main window its first drawing does without (a module of screens drawn only on
// request): loaded once the window has drawn its first frame, or at once when it is asked for
// earlier, so that the code the page runs before its first drawing stays small.
import { useEffect, useSyncExternalStore } from 'react';

export interface LaterModule<T> {
  /** The module once loaded, else null. */
  current(): T | null;
  /** Loads it (once, unless that failed); settles when it is there. */
  load(): Promise<T>;
  /** Calls `onChange` once it is loaded; answers the unsubscription. */
  subscribe(onChange: () => void): () => void;
}

export function laterModule<T>(importer: () => Promise<T>): LaterModule<T> {
  let loaded: T | null = null;
  let loading: Promise<T> | null = null;
  const waiting = new Set<() => void>();
  return {
    current: () => loaded,
    load() {
      loading ??= importer().then(
        (value) => {
          loaded = value;
          for (const notify of waiting) notify();
          return value;
        },
        (error: unknown) => {
          // The next request tries again.
          loading = null;
          throw error;
        },
      );
      return loading;
    },
    subscribe(onChange) {
      waiting.add(onChange);
      return () => waiting.delete(onChange);
    },
  };
}

/** Settles with `module` once someone has loaded it, without asking for it itself. */
export function loadedLater<T>(module: LaterModule<T>): Promise<T> {
  const value = module.current();
  if (value !== null) return Promise.resolve(value);
  return new Promise((resolve) => {
    const stop = module.subscribe(() => {
      stop();
      resolve(module.current()!);
    });
  });
}

/** Starts loading `module`; a failure is logged, and the next request tries again. */
function loadLogged(module: LaterModule<unknown>): void {
  module.load().catch((error: unknown) => console.error('a part of the page could not be loaded', error));
}

/** The module once loaded (null until then); asks for it when `wanted`. */
export function useLaterModule<T>(module: LaterModule<T>, wanted = true): T | null {
  const value = useSyncExternalStore(module.subscribe, module.current);
  useEffect(() => {
    if (wanted && value === null) loadLogged(module);
  }, [module, wanted, value]);
  return value;
}

/** Loads `modules` after the page's next frame (a hidden page draws none: then after `fallbackMs`). */
export function loadAfterFirstFrame(modules: readonly LaterModule<unknown>[], fallbackMs: number): () => void {
  let done = false;
  const load = () => {
    if (done) return;
    done = true;
    for (const module of modules) loadLogged(module);
  };
  // A task after the frame: the frame's paint goes first.
  const frame = requestAnimationFrame(() => setTimeout(load, 0));
  const timer = setTimeout(load, fallbackMs);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

// The page's one link to the native side: commands, events, the window's label and the version.
import type { BackendEventName, BackendEvents } from './records';
import { DELIVER_EVENT, shellBridge, type DeliveredEvent, type QuorvelShell } from './shell';

export type Unlisten = () => void;

export interface UiBackend {
  /** Runs a command; resolves with its JSON result, rejects with what the native side reported. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to an event; resolves with the function that ends the subscription. */
  listen<E extends BackendEventName>(event: E, callback: (payload: BackendEvents[E]) => void): Promise<Unlisten>;
}

/** The text every call fails with when the page runs outside the program. */
export const NO_SHELL_MESSAGE = 'Quorvel is not connected: this page runs outside the program';

/**
 * The backend over a shell bridge object; `target` is where the bridge's `deliver` dispatches
 * events (the window). Without a bridge, every call fails with NO_SHELL_MESSAGE and no event comes.
 */
export function createBackend(shell: QuorvelShell | undefined, target: EventTarget | undefined): UiBackend {
  if (!shell || !target) {
    return {
      invoke: () => Promise.reject(NO_SHELL_MESSAGE),
      listen: () => Promise.resolve(() => {}),
    };
  }
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  target.addEventListener(DELIVER_EVENT, (e) => {
    const { event, payload } = (e as CustomEvent<DeliveredEvent>).detail;
    const set = listeners.get(event);
    if (!set) return;
    for (const callback of [...set]) {
      try {
        callback(payload);
      } catch (error) {
        console.error(`handler of "${event}" failed`, error);
      }
    }
  });
  return {
    invoke: (command, args) => shell.invoke(command, args),
    async listen(event, callback) {
      // One entry per subscription, so that the same function given twice is counted twice.
      const local = (payload: unknown) => callback(payload as never);
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(local);
      let id: number;
      try {
        id = await shell.listen(event);
      } catch (error) {
        set.delete(local);
        throw error;
      }
      let ended = false;
      return () => {
        if (ended) return;
        ended = true;
        set.delete(local);
        shell.unlisten(id).catch(() => {});
      };
    },
  };
}

let backend: Promise<UiBackend> | undefined;

/** The page's backend, made on first use; every later call answers the same promise. */
export function connectBackend(): Promise<UiBackend> {
  backend ??= Promise.resolve(createBackend(shellBridge(), typeof window === 'undefined' ? undefined : window));
  return backend;
}

/** The Error a screen sees for a rejection: the native text unchanged as its message. */
export function errorOf(rejection: unknown): Error {
  if (typeof rejection === 'string') return new Error(rejection);
  if (rejection instanceof Error) return new Error(rejection.message);
  return new Error(String(rejection));
}

/** Runs a command on the given backend, turning a rejection into an Error with the native text. */
export async function invokeOn<T>(backend: Promise<UiBackend>, command: string, args: Record<string, unknown> = {}): Promise<T> {
  const link = await backend;
  try {
    return (await link.invoke(command, args)) as T;
  } catch (rejection) {
    throw errorOf(rejection);
  }
}

/** Runs a command; fails with an Error whose message is exactly the text the native side reported. */
export function callBackend<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invokeOn<T>(connectBackend(), command, args);
}

/** Subscribes to a native event; the answer ends the subscription (local listener first). */
export async function listenBackend<E extends BackendEventName>(
  event: E,
  callback: (payload: BackendEvents[E]) => void,
): Promise<Unlisten> {
  return (await connectBackend()).listen(event, callback);
}

/** The window's label: the shell's, or "main" without the shell or when the shell gives none. */
export function windowLabel(): string {
  return shellBridge()?.label || 'main';
}

/** The program's version; "dev" outside the shell. */
export function appVersion(): Promise<string> {
  const shell = shellBridge();
  return shell ? shell.version() : Promise.resolve('dev');
}

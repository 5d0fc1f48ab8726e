// What the store's actions work with: the state, the native side, the toasts and local storage.
import type { BackendApi } from '@/bridge/backend-api';
import type { Unlisten } from '@/bridge/backend';
import type { FirstPart } from '@/bridge/first-part';
import type { BackendEventName, BackendEvents, Snapshot } from '@/bridge/records';
import type { Toasts } from './toasts';
import type { UiState, UiStore } from './ui-state';

export type Listen = <E extends BackendEventName>(event: E, callback: (payload: BackendEvents[E]) => void) => Promise<Unlisten>;

export interface StoreDeps {
  api: BackendApi;
  /** Reads the store's whole snapshot (at start, and when changes find the page behind them). */
  readSnapshot(): Promise<Snapshot>;
  /**
   * The first screen's part of the data, read at start before the whole snapshot; null when none
   * was remembered or the read failed. None: the start reads the whole snapshot alone.
   */
  readFirstPart?(): Promise<FirstPart | null>;
  /** Settles once the page has painted what the store holds now. */
  afterPaint?(): Promise<void>;
  /** Keeps the painted drawing of the first part, for the next start to put up before React. */
  keepFirstScreen?(part: FirstPart): void;
  listen: Listen;
  toasts: Toasts;
  /** The page's local storage; undefined when the engine refuses it. */
  storage: Storage | undefined;
  /** A new random version-4 UUID text. */
  randomId(): string;
}

export interface StoreContext {
  get(): UiStore;
  set(partial: Partial<UiState> | ((state: UiStore) => Partial<UiState>)): void;
  deps: StoreDeps;
}

/** The message of a failed command: the native text the bridge put in the Error. */
export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

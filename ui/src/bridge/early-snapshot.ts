// The main window's first snapshot, asked for as soon as the page runs when no first screen is
// remembered: it crosses while the window's screens load, and the store's start takes it instead of
// reading again. Asked held, it crosses but waits to be parsed until the store takes it.
import { backendApi } from './backend-api';
import type { Snapshot } from './records';
import { readSnapshot } from './snapshot-read';

export interface EarlySnapshot {
  /** Reads the snapshot now, unless it was read or taken already; `held`: parsed only once read. */
  ask(held?: boolean): void;
  /** The early read's answer the first time when there was one; a new read otherwise. */
  read(): Promise<Snapshot>;
}

export function earlySnapshot(load: (until: Promise<void>) => Promise<Snapshot>): EarlySnapshot {
  let early: Promise<Snapshot> | undefined;
  let release: (() => void) | undefined;
  let taken = false;
  return {
    ask(held = false) {
      if (early || taken) return;
      early = load(held ? new Promise<void>((resolve) => (release = resolve)) : Promise.resolve());
      // Its taker handles a failure; until then it is no unhandled rejection.
      early.catch(() => {});
    },
    read() {
      taken = true;
      release?.();
      release = undefined;
      const answer = early ?? load(Promise.resolve());
      early = undefined;
      return answer;
    },
  };
}

/** The page's own. */
export const pageSnapshot: EarlySnapshot = earlySnapshot((until) =>
  readSnapshot(() => backendApi.getSnapshot(), undefined, until),
);

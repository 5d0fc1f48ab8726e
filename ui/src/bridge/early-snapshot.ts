// The main window's first snapshot, asked for as soon as the page runs: it crosses while the
// window's screens load, and the store's start takes it instead of reading again.
import { backendApi } from './backend-api';
import type { Snapshot } from './records';
import { readSnapshot } from './snapshot-read';

export interface EarlySnapshot {
  /** Reads the snapshot now, unless it was read or taken already. */
  ask(): void;
  /** The early read's answer the first time when there was one; a new read otherwise. */
  read(): Promise<Snapshot>;
}

export function earlySnapshot(load: () => Promise<Snapshot>): EarlySnapshot {
  let early: Promise<Snapshot> | undefined;
  let taken = false;
  return {
    ask() {
      if (early || taken) return;
      early = load();
      // Its taker handles a failure; until then it is no unhandled rejection.
      early.catch(() => {});
    },
    read() {
      taken = true;
      const answer = early ?? load();
      early = undefined;
      return answer;
    },
  };
}

/** The page's own. */
export const pageSnapshot: EarlySnapshot = earlySnapshot(() => readSnapshot(() => backendApi.getSnapshot()));

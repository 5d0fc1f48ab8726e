// The main window's first snapshot, asked for as soon as the page runs: its answer crosses the
// bridge while the window's screens load, and the store's start takes it instead of asking again.
import { backendApi, type BackendApi } from './backend-api';
import type { Snapshot } from './records';

export interface EarlySnapshot {
  /** Asks for the snapshot now, unless it was asked for or taken already. */
  ask(): void;
  /** `base`, whose first getSnapshot answers the early question when there was one. */
  api: BackendApi;
}

export function earlySnapshot(base: BackendApi): EarlySnapshot {
  let early: Promise<Snapshot> | undefined;
  let taken = false;
  return {
    ask() {
      if (early || taken) return;
      early = base.getSnapshot();
      // Its taker handles a failure; until then it is no unhandled rejection.
      early.catch(() => {});
    },
    api: {
      ...base,
      getSnapshot() {
        taken = true;
        const answer = early ?? base.getSnapshot();
        early = undefined;
        return answer;
      },
    },
  };
}

/** The page's own. */
export const pageSnapshot: EarlySnapshot = earlySnapshot(backendApi);

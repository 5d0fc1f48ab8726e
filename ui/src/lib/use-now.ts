// The current time, refreshed every 30 s (clocks, "now" lines, today rules and "Synced 5 min ago"
// of a screen). One clock for the whole page: two screens that tell the same time in words (the
// sidebar's "Synced just now" and the settings' "Last sync") read the same instant, so they agree.
import { useSyncExternalStore } from 'react';

export const NOW_REFRESH_MS = 30_000;

let now = new Date();
let timer: ReturnType<typeof setInterval> | null = null;
const readers = new Set<() => void>();

function subscribe(changed: () => void): () => void {
  if (readers.size === 0) {
    // The first reader after none starts from the time it is drawn at.
    now = new Date();
    timer = setInterval(() => {
      now = new Date();
      for (const reader of readers) reader();
    }, NOW_REFRESH_MS);
  }
  readers.add(changed);
  return () => {
    readers.delete(changed);
    if (readers.size === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}

export function useNow(): Date {
  return useSyncExternalStore(subscribe, () => now);
}

// Media queries as React state, and the coarse-pointer query (a touch screen).
import { useSyncExternalStore } from 'react';

export const COARSE_QUERY = '(pointer: coarse)';

// One live list per query: asking the engine again on every drawing costs more than reading it.
const lists = new Map<string, MediaQueryList>();

function mediaList(query: string): MediaQueryList {
  let list = lists.get(query);
  if (!list) lists.set(query, (list = window.matchMedia(query)));
  return list;
}

/** Whether the media query matches now; the component renders again when that changes. */
export function useMediaQuery(query: string): boolean {
  return useSyncExternalStore(
    (onChange) => {
      const list = mediaList(query);
      list.addEventListener('change', onChange);
      return () => list.removeEventListener('change', onChange);
    },
    () => mediaList(query).matches,
  );
}

export function useCoarsePointer(): boolean {
  return useMediaQuery(COARSE_QUERY);
}

/** Whether the media query matches right now (for event handlers). */
export function matchesNow(query: string): boolean {
  return typeof window !== 'undefined' && mediaList(query).matches;
}

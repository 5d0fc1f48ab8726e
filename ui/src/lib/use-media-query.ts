// Media queries as React state, and the coarse-pointer query (a touch screen).
import { useSyncExternalStore } from 'react';

export const COARSE_QUERY = '(pointer: coarse)';

/** Whether the media query matches now; the component renders again when that changes. */
export function useMediaQuery(query: string): boolean {
  return useSyncExternalStore(
    (onChange) => {
      const list = window.matchMedia(query);
      list.addEventListener('change', onChange);
      return () => list.removeEventListener('change', onChange);
    },
    () => window.matchMedia(query).matches,
  );
}

export function useCoarsePointer(): boolean {
  return useMediaQuery(COARSE_QUERY);
}

/** Whether the media query matches right now (for event handlers). */
export function matchesNow(query: string): boolean {
  return typeof window !== 'undefined' && window.matchMedia(query).matches;
}

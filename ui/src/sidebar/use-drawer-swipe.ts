// Pointer handlers that close the drawer on a swipe or fling to the left.
import { useMemo, useRef } from 'react';
import type { PointerEvent } from 'react';
import { swipeCloses } from './drawer-swipe';

export function useDrawerSwipe(close: () => void) {
  const start = useRef<{ x: number; y: number; t: number } | null>(null);
  return useMemo(
    () => ({
      onPointerDown(e: PointerEvent) {
        start.current = { x: e.clientX, y: e.clientY, t: e.timeStamp };
      },
      onPointerUp(e: PointerEvent) {
        const from = start.current;
        start.current = null;
        if (!from) return;
        const dx = e.clientX - from.x;
        if (Math.abs(dx) > Math.abs(e.clientY - from.y) && swipeCloses(dx, e.timeStamp - from.t)) close();
      },
      onPointerCancel() {
        start.current = null;
      },
    }),
    [close],
  );
}

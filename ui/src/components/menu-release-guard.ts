// Context menus open under the pointer on the press of the secondary button (or a long press), so
// the release of that same press lands on an item. A release within 350 ms of opening is ignored,
// so that opening a menu never picks an item at once (with GTK the right-button release arrives
// over the menu).
import { useCallback, useMemo, useRef, type PointerEvent } from 'react';

export const RELEASE_GUARD_MS = 350;

export interface ReleaseGuard {
  /** Pass to the menu's `onOpenChange` (or call with true when it opens). */
  onOpenChange(open: boolean): void;
  /** Spread on the menu's content. */
  contentProps: { onPointerUpCapture(event: PointerEvent): void };
}

export function useMenuReleaseGuard(): ReleaseGuard {
  const openedAt = useRef(Number.NEGATIVE_INFINITY);
  const onOpenChange = useCallback((open: boolean) => {
    if (open) openedAt.current = performance.now();
  }, []);
  // The menu picks an item on the release (it clicks the item from its pointer-up handler), so
  // stopping that release before it reaches the item is enough.
  const contentProps = useMemo(
    () => ({
      onPointerUpCapture(event: PointerEvent) {
        if (performance.now() - openedAt.current >= RELEASE_GUARD_MS) return;
        event.preventDefault();
        event.stopPropagation();
      },
    }),
    [],
  );
  return { onOpenChange, contentProps };
}

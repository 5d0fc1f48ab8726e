// Remembers which tasks the list's first screen shows once the list has settled, so that the next
// start can draw that screen from its own part of the data first (see bridge/first-part.ts).
import { useEffect } from 'react';
import { FIRST_SCREEN_ROWS, writeFirstScreen } from '@/bridge/first-part';
import type { ViewSection } from '@/logic/sections';
import type { ViewId } from '@/logic/views';
import { useUi } from '@/store/ui-store';

/** How long the shown list stays the same before it is remembered. */
const SETTLE_MS = 1_000;

/** The ids of the first `rows` rows, section after section, in the order they are shown. */
export function firstScreenIds(sections: readonly ViewSection[], rows = FIRST_SCREEN_ROWS): string[] {
  const ids: string[] = [];
  for (const section of sections) {
    for (const row of section.rows) {
      if (ids.length >= rows) return ids;
      ids.push(row.task.id);
    }
  }
  return ids;
}

/** Remembers the first screen of `view` once the whole data is in and no search filters it. */
export function useFirstScreenRecord(view: ViewId, sections: readonly ViewSection[], searching: boolean): void {
  const whole = useUi((s) => s.ready);
  useEffect(() => {
    if (!whole || searching) return;
    const timer = setTimeout(() => writeFirstScreen({ view, ids: firstScreenIds(sections) }), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [whole, view, sections, searching]);
}

// What the list box tells assistive technology about its rows, of which only a part is drawn: each
// row's element id (for the list box's active descendant) and its place among its section's rows.
import type { ShownSection } from './row-motion';

/** The element id of a task's row. Task ids are paths; encoded, they hold no white space. */
export function rowElementId(taskId: string): string {
  return `task-row-${encodeURIComponent(taskId)}`;
}

/**
 * Per section, each shown row's place (1-based) among the section's rows, and their count; rows
 * fading out after leaving the view have no place (0) and are not counted.
 */
export function rowPositions(shown: readonly ShownSection[]): { places: number[]; count: number }[] {
  return shown.map(({ rows }) => {
    const places: number[] = new Array<number>(rows.length);
    let count = 0;
    for (let i = 0; i < rows.length; i += 1) places[i] = rows[i].leaving ? 0 : ++count;
    return { places, count };
  });
}

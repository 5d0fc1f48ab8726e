// Rows that stay where they are while the user works on the list: a synchronisation (or another
// window) that brings new sections while the pointer is over the list, or while a task's text is
// being edited, shows its changes in the rows already drawn, in their places; the new order follows
// once the pointer leaves or the edit ends.
import type { ViewSection } from '@/logic/sections';
import type { SectionRow } from '@/logic/rows';

/**
 * `next` in the order of `before`: each row still in `next` keeps its place and section (its task
 * as `next` has it), rows that are gone are left out, and new rows come last in their section (a
 * section `before` did not have comes last). `next` itself when that is the same order.
 */
export function keepOrder(before: readonly ViewSection[], next: readonly ViewSection[]): readonly ViewSection[] {
  const rowOf = new Map<string, SectionRow>();
  for (const section of next) for (const row of section.rows) rowOf.set(row.task.id, row);
  const placed = new Set<string>();
  const sections: ViewSection[] = before.map((section) => {
    const rows: SectionRow[] = [];
    for (const row of section.rows) {
      const now = rowOf.get(row.task.id);
      if (now && !placed.has(row.task.id)) {
        rows.push(now);
        placed.add(row.task.id);
      }
    }
    return { ...(next.find((s) => s.id === section.id) ?? section), rows };
  });
  for (const section of next) {
    const fresh = section.rows.filter((row) => !placed.has(row.task.id));
    const held = sections.find((s) => s.id === section.id);
    if (held) held.rows.push(...fresh);
    else if (fresh.length > 0 || section.rows.length === 0) sections.push({ ...section, rows: fresh });
  }
  const kept = sections.filter((s) => s.rows.length > 0 || next.some((n) => n.id === s.id));
  return sameOrder(kept, next) ? next : kept;
}

function sameOrder(a: readonly ViewSection[], b: readonly ViewSection[]): boolean {
  return (
    a.length === b.length &&
    a.every((section, i) => {
      const other = b[i]!;
      return section.id === other.id && section.rows.length === other.rows.length && section.rows.every((row, j) => row === other.rows[j]);
    })
  );
}

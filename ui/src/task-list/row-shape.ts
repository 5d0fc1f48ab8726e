// A row's shape before it is drawn: whether a line of details shows under its title (the
// conditions of row-details.ts, read without the clock: a task that starts or is snoozed later
// counts as showing it). A guess only sets the height a row is placed with until it is measured.
import type { SectionRow } from '@/logic/rows';

/** 1 with a line of details under the title, 0 without. */
export type RowShape = 0 | 1;

export function rowShape(row: SectionRow, listShown: boolean, inConflict: boolean): RowShape {
  const { task } = row;
  const open = !task.completed;
  const details =
    listShown ||
    inConflict ||
    task.status === 'cancelled' ||
    (open && (task.status === 'in-process' || task.snoozedUntil !== null || task.start !== null || task.reminders.length > 0)) ||
    task.due !== null ||
    task.rrule !== null ||
    row.childCount > 0 ||
    task.description !== '' ||
    task.categories.length > 0 ||
    task.pending;
  return details ? 1 : 0;
}

// Test helper: small task records with only the fields a case cares about.
import type { Task } from '@/bridge/records';

let next = 0;

/** A task of list "L1", open, with every other field empty unless given. */
export function task(fields: Partial<Task> = {}): Task {
  next += 1;
  const id = fields.id ?? `t${next}`;
  const base: Task = {
    id,
    uid: fields.uid ?? id,
    listId: 'L1',
    summary: id,
    description: '',
    status: 'needs-action',
    completed: false,
    completedAt: null,
    priority: 0,
    due: null,
    start: null,
    categories: [],
    parentUid: null,
    rrule: null,
    created: null,
    modified: null,
    sortOrder: null,
    reminders: [],
    planned: null,
    plannedMinutes: null,
    snoozedUntil: null,
    pending: false,
  };
  const merged = { ...base, ...fields };
  if (fields.status === 'completed' || fields.status === 'cancelled') merged.completed = fields.completed ?? true;
  return merged;
}

/** A whole-day or UTC text of a local date-time (month 1 to 12), as the native side sends them. */
export function utcText(y: number, mo: number, d: number, h = 0, mi = 0): string {
  return new Date(y, mo - 1, d, h, mi).toISOString().replace(/\.\d{3}Z$/, 'Z');
}

// The fake's task edits: a TaskPatch or a NewTask applied field by field, as the native side reads them.
import type { Reminder, Task, TaskStatus } from '../../../src/bridge/records';
import { Refusal, type Args } from './args';

const STATUSES: TaskStatus[] = ['needs-action', 'in-process', 'completed', 'cancelled'];
const DATE_TEXT = /^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})?)?$/;

/** A UTC time text without fractions, as the native side writes its stamps. */
export function utcText(date: Date): string {
  return date.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

function dateText(value: unknown): string {
  if (typeof value !== 'string' || !DATE_TEXT.test(value.trim())) throw new Refusal(`invalid date '${String(value)}'`);
  return value.trim();
}

function reminderOf(value: unknown): Reminder {
  const r = value as Args;
  if (r && typeof r === 'object' && typeof r.at === 'string') return { at: r.at };
  if (r && typeof r === 'object' && typeof r.offset === 'number' && Number.isInteger(r.offset)) {
    return { offset: r.offset, related: r.related === 'start' ? 'start' : 'due' };
  }
  throw new Refusal('a reminder must be an object with at, or with offset and related');
}

function priorityOf(value: unknown): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 0 || value > 255) {
    throw new Refusal(`invalid value: ${String(value)}, expected priority 0 to 255`);
  }
  return Math.min(value, 9);
}

function texts(value: unknown): string[] {
  if (!Array.isArray(value) || !value.every((x) => typeof x === 'string')) throw new Refusal('invalid type: expected a list of strings');
  return [...value];
}

/** The task after the patch; null removes a three-state field and leaves a two-state one unchanged. */
export function applyPatch(task: Task, patch: Args, now: Date): Task {
  const next: Task = { ...task };
  const has = (key: string) => key in patch && patch[key] !== undefined;
  const set = (key: string) => has(key) && patch[key] !== null;
  if (set('summary')) next.summary = String(patch.summary).trim();
  if (has('description')) next.description = patch.description === null ? '' : String(patch.description).trimEnd();
  if (set('status')) {
    const status = patch.status as TaskStatus;
    if (!STATUSES.includes(status)) throw new Refusal(`unknown variant \`${String(status)}\`, expected one of ${STATUSES.join(', ')}`);
    const completed = status === 'completed' || status === 'cancelled';
    next.completedAt = completed ? (task.completed ? task.completedAt : utcText(now)) : null;
    next.status = status;
    next.completed = completed;
  }
  if (set('priority')) next.priority = priorityOf(patch.priority);
  for (const key of ['due', 'start', 'planned', 'snoozedUntil'] as const) {
    if (has(key)) next[key] = patch[key] === null ? null : dateText(patch[key]);
  }
  if (set('categories')) next.categories = texts(patch.categories);
  if (has('parentUid')) next.parentUid = patch.parentUid === null ? null : String(patch.parentUid);
  if (has('rrule')) next.rrule = patch.rrule === null ? null : String(patch.rrule);
  if (set('sortOrder')) next.sortOrder = Number(patch.sortOrder);
  if (set('reminders')) {
    if (!Array.isArray(patch.reminders)) throw new Refusal('invalid type: expected a list of reminders');
    next.reminders = patch.reminders.map(reminderOf);
  }
  if (has('plannedMinutes')) next.plannedMinutes = patch.plannedMinutes === null ? null : Number(patch.plannedMinutes);
  next.modified = utcText(now);
  next.pending = true;
  return next;
}

/** A new task from a NewTask record: "needs-action", pending, created now. */
export function newTask(fields: Args, ids: { id: string; uid: string; listId: string }, now: Date): Task {
  const summary = typeof fields.summary === 'string' ? fields.summary.trim() : '';
  if (summary === '') throw new Refusal('A task needs a title');
  const stamp = utcText(now);
  const task: Task = {
    ...ids,
    summary,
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
    created: stamp,
    modified: stamp,
    sortOrder: null,
    reminders: [],
    planned: null,
    plannedMinutes: null,
    snoozedUntil: null,
    pending: true,
  };
  const patch: Args = {};
  for (const key of ['description', 'priority', 'due', 'start', 'categories', 'parentUid', 'rrule', 'reminders', 'sortOrder']) {
    if (fields[key] !== undefined && fields[key] !== null) patch[key] = fields[key];
  }
  return applyPatch(task, patch, now);
}

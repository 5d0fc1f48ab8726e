// The fake's task edits: a TaskPatch or a NewTask applied field by field, as the native side reads them,
// over the keys their field lists declare (records.ts).
import { argumentRecords, type TaskPatch } from '../../../src/bridge/command-bindings.generated';
import type { Reminder, Task, TaskStatus } from '../../../src/bridge/records';
import { Refusal, type Args } from './args';
import { applyFields, readRecord } from './records';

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
  const date = (key: 'due' | 'start' | 'planned' | 'snoozedUntil') => (value: unknown) => {
    next[key] = value === null ? null : dateText(value);
  };
  // One handler for each key of TaskPatch: a key the program comes to read fails to compile here.
  const handlers: { [K in keyof Required<TaskPatch>]: (value: unknown) => void } = {
    summary: (value) => (next.summary = String(value).trim()),
    description: (value) => (next.description = value === null ? '' : String(value).trimEnd()),
    status: (value) => {
      const status = value as TaskStatus;
      if (!STATUSES.includes(status)) throw new Refusal(`unknown variant \`${String(status)}\`, expected one of ${STATUSES.join(', ')}`);
      const completed = status === 'completed' || status === 'cancelled';
      next.completedAt = completed ? (task.completed ? task.completedAt : utcText(now)) : null;
      next.status = status;
      next.completed = completed;
    },
    priority: (value) => (next.priority = priorityOf(value)),
    due: date('due'),
    start: date('start'),
    categories: (value) => (next.categories = texts(value)),
    parentUid: (value) => (next.parentUid = value === null ? null : String(value)),
    rrule: (value) => (next.rrule = value === null ? null : String(value)),
    sortOrder: (value) => (next.sortOrder = Number(value)),
    reminders: (value) => {
      if (!Array.isArray(value)) throw new Refusal('invalid type: expected a list of reminders');
      next.reminders = value.map(reminderOf);
    },
    planned: date('planned'),
    plannedMinutes: (value) => (next.plannedMinutes = value === null ? null : Number(value)),
    snoozedUntil: date('snoozedUntil'),
  };
  applyFields('TaskPatch', readRecord('TaskPatch', patch, 'update_task', 'patch'), handlers);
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
  // The other keys of NewTask set what a patch of the same keys sets; a null leaves the default.
  const patch: Args = {};
  for (const [key, value] of Object.entries(readRecord('NewTask', fields, 'create_task', 'task'))) {
    if (!Object.hasOwn(argumentRecords.TaskPatch, key)) throw new Error(`the fake reads no NewTask.${key}: give it a handler`);
    if (key !== 'summary' && value !== null) patch[key] = value;
  }
  return applyPatch(task, patch, now);
}

// The task fields two versions are compared by (conflicts and history): when two versions count as
// the same, how a field's value is shown, and the patch that writes a version's value back.
import type { Task, TaskPatch, TaskStatus } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { priorityLevel, priorityLevels } from '@/lib/priority';
import { reminderLabel } from './reminders';
import { describeRepeatRule } from './repeat-text';
import { snoozeUntilLabel } from './snooze';
import { titleOf } from './task-title';

export type ComparedKey =
  | 'summary'
  | 'status'
  | 'due'
  | 'start'
  | 'priority'
  | 'rrule'
  | 'categories'
  | 'reminders'
  | 'planned'
  | 'snoozedUntil'
  | 'parentUid'
  | 'description';

/** What showing a value needs beside the version: the time now and every task of the store. */
export interface ShowContext {
  now: Date;
  tasks: Readonly<Record<string, Task>>;
}

export interface ComparedField {
  key: ComparedKey;
  label: string;
  same(a: Task, b: Task): boolean;
  shown(task: Task, ctx: ShowContext): string;
  written(task: Task): TaskPatch;
}

const DEFAULT_PLANNED_MINUTES = 30;

const statusLabels: Record<TaskStatus, string> = {
  'needs-action': 'To do',
  'in-process': 'In progress',
  completed: 'Done',
  cancelled: 'Cancelled',
};

function dateShown(text: string | null, none: string, now: Date): string {
  if (!text) return none;
  const parsed = parseDue(text);
  return parsed ? dueLabel(parsed, now) : text;
}

function parentTitle(uid: string, tasks: Readonly<Record<string, Task>>): string {
  for (const task of Object.values(tasks)) {
    if (task.uid === uid) return task.summary === '' ? 'Another task' : task.summary;
  }
  return 'Another task';
}

const sameText = (a: string | null, b: string | null) => (a ?? '') === (b ?? '');

export const comparedFields: readonly ComparedField[] = [
  {
    key: 'summary',
    label: 'Title',
    same: (a, b) => a.summary === b.summary,
    shown: (t) => titleOf(t),
    written: (t) => ({ summary: t.summary }),
  },
  {
    key: 'status',
    label: 'Status',
    same: (a, b) => a.status === b.status,
    shown: (t) => statusLabels[t.status] ?? t.status,
    written: (t) => ({ status: t.status }),
  },
  {
    key: 'due',
    label: 'Due',
    same: (a, b) => sameText(a.due, b.due),
    shown: (t, ctx) => dateShown(t.due, 'No due date', ctx.now),
    written: (t) => ({ due: t.due }),
  },
  {
    key: 'start',
    label: 'Start',
    same: (a, b) => sameText(a.start, b.start),
    shown: (t, ctx) => dateShown(t.start, 'No start date', ctx.now),
    written: (t) => ({ start: t.start }),
  },
  {
    key: 'priority',
    label: 'Priority',
    same: (a, b) => priorityLevel(a.priority) === priorityLevel(b.priority),
    shown: (t) => priorityLevels.find((l) => l.level === priorityLevel(t.priority))?.label ?? 'None',
    written: (t) => ({ priority: t.priority }),
  },
  {
    key: 'rrule',
    label: 'Repeat',
    same: (a, b) => sameText(a.rrule, b.rrule),
    shown: (t) => describeRepeatRule(t.rrule) ?? 'Does not repeat',
    written: (t) => ({ rrule: t.rrule }),
  },
  {
    key: 'categories',
    label: 'Tags',
    same: (a, b) => a.categories.length === b.categories.length && a.categories.every((c, i) => c === b.categories[i]),
    shown: (t) => (t.categories.length === 0 ? 'No tags' : t.categories.map((c) => `#${c}`).join(' ')),
    written: (t) => ({ categories: [...t.categories] }),
  },
  {
    key: 'reminders',
    label: 'Reminders',
    same: (a, b) => JSON.stringify(a.reminders) === JSON.stringify(b.reminders),
    shown: (t, ctx) => (t.reminders.length === 0 ? 'No reminders' : t.reminders.map((r) => reminderLabel(r, t, ctx.now)).join(', ')),
    written: (t) => ({ reminders: t.reminders.map((r) => ({ ...r })) }),
  },
  {
    key: 'planned',
    label: 'Planned',
    same: (a, b) => sameText(a.planned, b.planned) && (a.plannedMinutes ?? 0) === (b.plannedMinutes ?? 0),
    shown: (t, ctx) =>
      t.planned ? `${dateShown(t.planned, '', ctx.now)} for ${t.plannedMinutes ?? DEFAULT_PLANNED_MINUTES} min` : 'Not planned',
    written: (t) => ({ planned: t.planned, plannedMinutes: t.plannedMinutes }),
  },
  {
    key: 'snoozedUntil',
    label: 'Snoozed',
    same: (a, b) => sameText(a.snoozedUntil, b.snoozedUntil),
    shown: (t, ctx) => (t.snoozedUntil ? `Snoozed ${snoozeUntilLabel(t.snoozedUntil, ctx.now) ?? t.snoozedUntil}` : 'Not snoozed'),
    written: (t) => ({ snoozedUntil: t.snoozedUntil }),
  },
  {
    key: 'parentUid',
    label: 'Subtask of',
    same: (a, b) => (a.parentUid ?? null) === (b.parentUid ?? null),
    shown: (t, ctx) => (t.parentUid ? parentTitle(t.parentUid, ctx.tasks) : 'Not a subtask'),
    written: (t) => ({ parentUid: t.parentUid }),
  },
  {
    key: 'description',
    label: 'Notes',
    same: (a, b) => a.description.trim() === b.description.trim(),
    shown: (t) => (t.description.trim() === '' ? 'No notes' : t.description.trim()),
    written: (t) => ({ description: t.description.trim() === '' ? null : t.description }),
  },
];

/** The compared fields in which the two versions are not the same, in table order. */
export function differingFields(a: Task, b: Task): ComparedField[] {
  return comparedFields.filter((field) => !field.same(a, b));
}

/** The written-back forms of the fields, taken from the version. */
export function patchFrom(task: Task, fields: readonly ComparedField[]): TaskPatch {
  return Object.assign({}, ...fields.map((field) => field.written(task))) as TaskPatch;
}

/** The patch that turns `a` into `b`; null when no compared field differs. */
export function restorePatch(a: Task, b: Task): TaskPatch | null {
  const fields = differingFields(a, b);
  return fields.length === 0 ? null : patchFrom(b, fields);
}

// The custom reminder form's rules: its anchors, the units it offers, the reminder its fields
// form, and the label the add button shows for the automatic reminder.
//
// The native side leaves out, without an error, a relative reminder more than 366 days from its
// date; the form therefore forms none, so the user is told instead of seeing the reminder vanish.
import type { Related, Reminder, SettingsView, Task } from '@/bridge/records';
import { dueTextOf, parseDue } from '@/lib/due-dates';
import { automaticReminderChoices } from './automatic-reminders';
import { type ReminderUnit, reminderAnchorText, relativeReminder, sameReminder } from './reminders';

/** The farthest a relative reminder may be from its date, in seconds (366 days). */
export const MAX_REMINDER_OFFSET = 31_622_400;

export const TOO_FAR_TEXT = 'A reminder can be at most 366 days from its date.';

type Dated = Pick<Task, 'due' | 'start'>;

/** "due" and "start", in this order, those the task has. */
export function reminderAnchors(task: Dated): Related[] {
  const out: Related[] = [];
  if (parseDue(task.due) !== null) out.push('due');
  if (parseDue(task.start) !== null) out.push('start');
  return out;
}

/** Whether the anchor of `related` is a whole day (no time of day). */
export function anchorIsDay(related: Related, task: Dated): boolean {
  const anchor = parseDue(reminderAnchorText(related, task));
  return anchor !== null && !anchor.hasTime;
}

/** The units offered: days and weeks for a whole-day anchor, all four otherwise. */
export function offeredUnits(wholeDay: boolean): ReminderUnit[] {
  return wholeDay ? ['days', 'weeks'] : ['minutes', 'hours', 'days', 'weeks'];
}

/** The unit in effect: the one picked when it is offered, else hours (timed) or days (whole day). */
export function effectiveUnit(picked: ReminderUnit | null, wholeDay: boolean): ReminderUnit {
  if (picked !== null && offeredUnits(wholeDay).includes(picked)) return picked;
  return wholeDay ? 'days' : 'hours';
}

export interface CustomReminderFields {
  kind: 'relative' | 'on';
  /** The "How many" field as typed. */
  amount: string;
  unit: ReminderUnit | null;
  side: 'before' | 'after';
  related: Related;
  /** "HH:mm" or "" (whole-day anchors). */
  time: string;
  /** "On a day": the day and "HH:mm". */
  day: Date | null;
  dayTime: string;
}

export type FormResult = { reminder: Reminder } | { reminder: null; tooFar: boolean };

function validTime(time: string): boolean {
  const m = /^(\d{2}):(\d{2})$/.exec(time);
  return m !== null && Number(m[1]) <= 23 && Number(m[2]) <= 59;
}

/** The reminder the form's fields form, or none (and whether that is for being too far away). */
export function formedReminder(fields: CustomReminderFields, task: Dated): FormResult {
  if (fields.kind === 'on') {
    if (fields.day === null || Number.isNaN(fields.day.getTime()) || !validTime(fields.dayTime)) return { reminder: null, tooFar: false };
    return { reminder: { at: dueTextOf(fields.day, fields.dayTime) } };
  }
  const amount = fields.amount.trim() === '' ? Number.NaN : Number(fields.amount);
  if (!Number.isFinite(amount) || amount < 0) return { reminder: null, tooFar: false };
  const wholeDay = anchorIsDay(fields.related, task);
  if (wholeDay && !validTime(fields.time)) return { reminder: null, tooFar: false };
  const unit = effectiveUnit(fields.unit, wholeDay);
  const reminder = relativeReminder(amount, unit, fields.side, fields.related, wholeDay ? fields.time : null);
  if ('offset' in reminder && Math.abs(reminder.offset) > MAX_REMINDER_OFFSET) return { reminder: null, tooFar: true };
  return { reminder };
}

/** Whether the reminder is already among the task's. */
export function alreadySet(reminder: Reminder, reminders: readonly Reminder[]): boolean {
  return reminders.some((r) => sameReminder(r, reminder));
}

/** The automatic reminder's label when it applies to the task, else null. */
export function automaticReminderLabel(task: Pick<Task, 'due' | 'completed' | 'reminders'>, settings: SettingsView | null): string | null {
  if (task.completed || task.reminders.length > 0 || settings === null || !settings.reminders) return null;
  if (!parseDue(task.due)?.hasTime || settings.defaultReminder === null) return null;
  const choice = automaticReminderChoices.find((c) => c.offset !== null && c.offset === settings.defaultReminder);
  return choice?.label ?? null;
}

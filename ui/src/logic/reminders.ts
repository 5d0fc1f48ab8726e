// Reminders in the web UI: the date a reminder counts from, its fire time, its words, the
// ready-made reminders for a task and the reminder built from the custom form's fields.
//
// Trap: a reminder whole days from a UTC time keeps the local time of day across a daylight-saving
// change (the days move in local time, only the rest counts as elapsed seconds).
import { addDays, addHours, setHours, startOfDay, startOfHour } from 'date-fns';
import type { Related, Reminder, Task } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { nextMonday } from '@/lib/date-presets';
import { type ParsedDue, parseDue } from '@/lib/due-dates';

type Dated = Pick<Task, 'due' | 'start'>;

export type ReminderUnit = 'minutes' | 'hours' | 'days' | 'weeks';

/** The units of the custom form, in order, with their seconds and words. */
export const reminderUnits: readonly { unit: ReminderUnit; seconds: number; one: string; many: string }[] = [
  { unit: 'minutes', seconds: 60, one: 'minute', many: 'minutes' },
  { unit: 'hours', seconds: 3_600, one: 'hour', many: 'hours' },
  { unit: 'days', seconds: 86_400, one: 'day', many: 'days' },
  { unit: 'weeks', seconds: 604_800, one: 'week', many: 'weeks' },
];

export interface ReminderPreset {
  reminder: Reminder;
  label: string;
}

const DAY = 86_400;

export function isAbsolute(reminder: Reminder): reminder is { at: string } {
  return 'at' in reminder;
}

/** The text a relative reminder counts from: for "start" the start, else the due; for "due" the reverse. */
export function reminderAnchorText(related: Related, task: Dated): string | null {
  const [first, second] = related === 'start' ? [task.start, task.due] : [task.due, task.start];
  if (parseDue(first) !== null) return first;
  return parseDue(second) !== null ? second : null;
}

/** "start" only for a reminder related to the start of a task that has one; otherwise "due". */
export function reminderKind(related: Related, task: Dated): Related {
  return related === 'start' && parseDue(task.start) !== null ? 'start' : 'due';
}

/** Both absolute at the same instant, or both relative with the same offset and anchor. */
export function sameReminder(a: Reminder, b: Reminder): boolean {
  if (isAbsolute(a) || isAbsolute(b)) {
    if (!isAbsolute(a) || !isAbsolute(b)) return false;
    const [x, y] = [parseDue(a.at), parseDue(b.at)];
    return x !== null && y !== null ? x.date.getTime() === y.date.getTime() : a.at === b.at;
  }
  return a.offset === b.offset && a.related === b.related;
}

/** When the reminder fires, or null when it has no readable time or anchor. */
export function reminderFireTime(reminder: Reminder, task: Dated): Date | null {
  if (isAbsolute(reminder)) return parseDue(reminder.at)?.date ?? null;
  const text = reminderAnchorText(reminder.related, task);
  const anchor = parseDue(text);
  if (text === null || anchor === null) return null;
  const a = anchor.date;
  if (!anchor.hasTime || !text.trim().endsWith('Z')) {
    // Local wall-clock arithmetic: a whole day lands on the same time of day after a change.
    return new Date(a.getFullYear(), a.getMonth(), a.getDate(), a.getHours(), a.getMinutes(), a.getSeconds() + reminder.offset);
  }
  const days = Math.trunc(reminder.offset / DAY);
  const rest = reminder.offset - days * DAY;
  return new Date(addDays(a, days).getTime() + rest * 1000);
}

function counted(n: number, one: string): string {
  return `${n} ${one}${n === 1 ? '' : 's'}`;
}

/** A number of seconds in words: "2 weeks", "3 days", "1 day 2 hours 30 minutes", "45 seconds". */
export function durationWords(seconds: number): string {
  const s = Math.abs(seconds);
  if (s === 0) return '0 minutes';
  if (s % 604_800 === 0) return counted(s / 604_800, 'week');
  if (s % DAY === 0) return counted(s / DAY, 'day');
  const days = Math.floor(s / DAY);
  const hours = Math.floor((s % DAY) / 3_600);
  const minutes = Math.floor((s % 3_600) / 60);
  const parts: string[] = [];
  if (days > 0) parts.push(counted(days, 'day'));
  if (hours > 0) parts.push(counted(hours, 'hour'));
  if (minutes > 0) parts.push(counted(minutes, 'minute'));
  return parts.length > 0 ? parts.join(' ') : counted(s, 'second');
}

function two(n: number): string {
  return String(n).padStart(2, '0');
}

/** The reminder in words for the task, at the time `now`. */
export function reminderLabel(reminder: Reminder, task: Dated, now: Date): string {
  if (isAbsolute(reminder)) {
    const at = parseDue(reminder.at);
    return at === null ? 'Reminder' : dueLabel({ date: at.date, hasTime: true }, now);
  }
  const anchor = parseDue(reminderAnchorText(reminder.related, task));
  if (anchor !== null && !anchor.hasTime) {
    const d = Math.floor(reminder.offset / DAY);
    const r = reminder.offset - d * DAY;
    const time = `${two(Math.floor(r / 3_600))}:${two(Math.floor((r % 3_600) / 60))}`;
    let day: string;
    if (d === 0) day = 'On the day';
    else if (d === -1) day = 'Day before';
    else if (d < -1) day = `${-d} days before`;
    else day = `${d} ${d === 1 ? 'day' : 'days'} after`;
    return `${day} at ${time}`;
  }
  const kind = reminderKind(reminder.related, task);
  if (reminder.offset === 0) return kind === 'start' ? 'At start time' : 'At due time';
  const side = reminder.offset < 0 ? ' before' : ' after';
  return `${durationWords(reminder.offset)}${side}${kind === 'start' ? ' start' : ''}`;
}

const TIMED_PRESETS: readonly [number, string][] = [
  [0, 'At due time'],
  [-300, '5 minutes before'],
  [-900, '15 minutes before'],
  [-1_800, '30 minutes before'],
  [-3_600, '1 hour before'],
  [-86_400, '1 day before'],
];

const DAY_PRESETS: readonly [number, string][] = [
  [32_400, 'On the day at 09:00'],
  [-54_000, 'Day before at 09:00'],
  [-140_400, '2 days before at 09:00'],
  [-572_400, '7 days before at 09:00'],
];

function absolutePreset(at: Date, now: Date): ReminderPreset {
  return {
    reminder: { at: at.toISOString().replace(/\.\d{3}Z$/, 'Z') },
    label: dueLabel({ date: at, hasTime: true } satisfies ParsedDue, now),
  };
}

/** The ready-made reminders for a task, by the kind of its due (a start alone does not count). */
export function reminderPresets(task: Dated, now: Date): ReminderPreset[] {
  const due = parseDue(task.due);
  if (due !== null) {
    const table = due.hasTime ? TIMED_PRESETS : DAY_PRESETS;
    return table.map(([offset, label]) => ({ reminder: { offset, related: 'due' }, label }));
  }
  const today = startOfDay(now);
  const soon = startOfHour(addHours(now, 2));
  const evening = setHours(today, 18);
  const tomorrow = setHours(addDays(today, 1), 9);
  const monday = setHours(nextMonday(today), 9);
  const times = [soon];
  if (evening > soon) times.push(evening);
  times.push(tomorrow);
  if (monday > tomorrow) times.push(monday);
  return times.map((at) => absolutePreset(at, now));
}

/**
 * The relative reminder of the custom form. With a time of day ("HH:mm", for a whole-day anchor)
 * the amount counts days (weeks times 7) and the time is added: "1 day before at 09:00" is -54,000.
 */
export function relativeReminder(
  amount: number,
  unit: ReminderUnit,
  side: 'before' | 'after',
  related: Related,
  time: string | null,
): Reminder {
  const n = Math.max(0, Math.round(amount));
  const sign = side === 'before' ? -1 : 1;
  let offset: number;
  if (time === null) {
    offset = sign * n * reminderUnits.find((u) => u.unit === unit)!.seconds;
  } else {
    const [hour, minute] = time.split(':').map((part) => Number.parseInt(part, 10) || 0);
    const days = unit === 'weeks' ? n * 7 : n;
    offset = sign * days * DAY + hour * 3_600 + minute * 60;
  }
  return { offset: offset === 0 ? 0 : offset, related };
}


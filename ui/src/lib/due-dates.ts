// Due and start dates as the screens read and write them. A "yyyy-MM-dd" text is a whole local
// day: it is built as local midnight, never with `new Date(text)`, which reads it as UTC midnight
// and so lands on the previous day west of UTC. Every function takes `now` from its caller.
import { addDays, format, startOfDay } from 'date-fns';

/** A due or start date as read: the instant, and whether the text carried a time of day. */
export interface ParsedDue {
  date: Date;
  hasTime: boolean;
}

const WHOLE_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Texts read so far: a few thousand tasks share a few hundred dates, and the screens read each often. */
const readTexts = new Map<string, ParsedDue | null>();
const READ_TEXTS_KEPT = 20_000;

/**
 * Reads a due or start text: "yyyy-MM-dd" is that local day at midnight without a time; any other
 * text is the instant the engine's date parser reads (a zone-less ISO date-time is local time, one
 * ending in "Z" is UTC). Empty or unreadable text gives null. The same text answers the same object
 * (never change it).
 */
export function parseDue(text: string | null | undefined): ParsedDue | null {
  if (!text) return null;
  let parsed = readTexts.get(text);
  if (parsed === undefined) {
    parsed = readDue(text);
    if (readTexts.size >= READ_TEXTS_KEPT) readTexts.clear();
    readTexts.set(text, parsed);
  }
  return parsed;
}

function readDue(text: string): ParsedDue | null {
  const day = WHOLE_DAY.exec(text);
  if (day) {
    const [year, month, date] = [Number(day[1]), Number(day[2]), Number(day[3])];
    const local = new Date(year, month - 1, date);
    // A day that does not exist ("2026-02-30") does not read.
    if (local.getFullYear() !== year || local.getMonth() !== month - 1 || local.getDate() !== date) return null;
    return { date: local, hasTime: false };
  }
  const instant = new Date(text);
  return Number.isNaN(instant.getTime()) ? null : { date: instant, hasTime: true };
}

/** The local day as "yyyy-MM-dd". */
export function dayText(date: Date): string {
  return format(date, 'yyyy-MM-dd');
}

/**
 * The text sent for a day and an optional "HH:mm" time: the day alone as "yyyy-MM-dd", or that
 * local wall-clock time converted to UTC, "yyyy-MM-ddTHH:mm:ssZ" without milliseconds.
 */
export function dueTextOf(day: Date, time?: string | null): string {
  if (!time) return dayText(day);
  const [hours, minutes] = time.split(':').map((part) => Number.parseInt(part, 10));
  const local = new Date(day.getFullYear(), day.getMonth(), day.getDate(), hours || 0, minutes || 0);
  return local.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

/** "HH:mm" of a date that has a time; null for a whole day. */
export function dueTimeText(due: ParsedDue | null): string | null {
  if (!due?.hasTime) return null;
  const date = due.date;
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

/** Days from 1 January 1970 to a day of the proleptic Gregorian calendar (month 0-11), by arithmetic alone. */
function dayNumber(year: number, month: number, day: number): number {
  const y = month < 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * ((month + 10) % 12) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146_097 + dayOfEra - 719_468;
}

/**
 * Calendar days from today to the date's local day (negative in the past), counted on the
 * calendar rather than in hours (a day of a summer-time change counts one), without a date made.
 */
export function dayDifference(due: ParsedDue, now: Date): number {
  const date = due.date;
  return dayNumber(date.getFullYear(), date.getMonth(), date.getDate()) - dayNumber(now.getFullYear(), now.getMonth(), now.getDate());
}

/** The local day of the last `now` asked about: its first instant and the next day's. */
let today = { at: Number.NaN, start: 0, end: 0 };

/**
 * Today's bounds for `now`, kept for the next call with the same `now`: counting and ordering a few
 * thousand tasks asks about one `now` thousands of times.
 */
function todayOf(now: Date): { start: number; end: number } {
  if (today.at !== now.getTime()) {
    const start = startOfDay(now);
    // The next local midnight, however long the day (a change of clock time lies within it).
    today = { at: now.getTime(), start: start.getTime(), end: startOfDay(addDays(start, 1)).getTime() };
  }
  return today;
}

/** A time before now, or a whole day before today. */
export function isOverdue(due: ParsedDue | null, now: Date): boolean {
  if (!due) return false;
  if (due.hasTime) return due.date.getTime() < now.getTime();
  return due.date.getTime() < todayOf(now).start;
}

/** Its local day is today. */
export function isDueToday(due: ParsedDue | null, now: Date): boolean {
  if (due === null) return false;
  const { start, end } = todayOf(now);
  const at = due.date.getTime();
  return at >= start && at < end;
}

// Date texts for the screens, in English, from an explicit `now`.
import { format } from 'date-fns';
import { dayDifference, dueTimeText, parseDue, type ParsedDue } from './due-dates';

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/**
 * "Today", "Tomorrow", "Yesterday", the weekday 2 to 6 days ahead, else "d MMM" (this year) or "d MMM yyyy"; then the time.
 * Put together by hand rather than by a format pattern: every task row drawn while scrolling asks
 * for one, and a pattern read for each would leave garbage for the collector at every frame.
 */
export function dueLabel(due: ParsedDue, now: Date): string {
  const days = dayDifference(due, now);
  const date = due.date;
  let label: string;
  if (days === 0) label = 'Today';
  else if (days === 1) label = 'Tomorrow';
  else if (days === -1) label = 'Yesterday';
  else if (days >= 2 && days <= 6) label = WEEKDAYS[date.getDay()];
  else if (date.getFullYear() === now.getFullYear()) label = `${date.getDate()} ${MONTHS[date.getMonth()]}`;
  else label = `${date.getDate()} ${MONTHS[date.getMonth()]} ${String(date.getFullYear()).padStart(4, '0')}`;
  const time = dueTimeText(due);
  return time ? `${label} ${time}` : label;
}

/** A section heading for a day: "Today", "Tomorrow", the weekday 2 to 6 days ahead, else the weekday with the date (no "Yesterday"). */
export function dayHeading(date: Date, now: Date): string {
  const days = dayDifference({ date, hasTime: false }, now);
  if (days === 0) return 'Today';
  if (days === 1) return 'Tomorrow';
  if (days >= 2 && days <= 6) return format(date, 'EEEE');
  if (date.getFullYear() === now.getFullYear()) return format(date, 'EEEE, d MMMM');
  return format(date, 'EEEE, d MMMM yyyy');
}

/** "d MMM yyyy, HH:mm" with a time, "d MMM yyyy" without; null when the text does not read. */
export function fullDateText(text: string | null | undefined): string | null {
  const due = parseDue(text);
  if (!due) return null;
  return format(due.date, due.hasTime ? 'd MMM yyyy, HH:mm' : 'd MMM yyyy');
}

/**
 * How long ago a time was: "just now" under 45 s (and for the future), then minutes, then hours,
 * each rounded from the previous unit; from 24 h on the date and time. "never" without a time.
 */
export function sinceText(time: string | number | null | undefined, now: Date): string {
  if (time === null || time === undefined || time === '') return 'never';
  const then = new Date(time);
  if (Number.isNaN(then.getTime())) return 'never';
  const seconds = Math.round((now.getTime() - then.getTime()) / 1000);
  if (seconds < 45) return 'just now';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  return format(then, 'd MMM, HH:mm');
}

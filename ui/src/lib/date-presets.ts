// Quick day choices and weekday arithmetic, at the start of local days.
import { addDays, nextDay, startOfDay, type Day } from 'date-fns';

export interface DatePreset {
  label: 'Today' | 'Tomorrow' | 'Next week';
  date: Date;
}

/** The first date strictly after `date` that falls on `weekday` (0 = Sunday … 6 = Saturday), same time of day. */
export function nextWeekday(date: Date, weekday: Day): Date {
  return nextDay(date, weekday);
}

/** The first Monday strictly after `date` (a week later on a Monday). */
export function nextMonday(date: Date): Date {
  return nextWeekday(date, 1);
}

/** "Today", "Tomorrow" and "Next week" (the next Monday), each at the start of its day. */
export function quickDatePresets(now: Date): DatePreset[] {
  const today = startOfDay(now);
  return [
    { label: 'Today', date: today },
    { label: 'Tomorrow', date: addDays(today, 1) },
    { label: 'Next week', date: nextMonday(today) },
  ];
}

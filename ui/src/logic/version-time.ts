// The time label of a kept version of a task: "Today 14:05", "Yesterday 09:30", "Mon 3 Mar 14:05"
// within the current year, "3 Mar 2024 14:05" before it; empty when the time does not read.
import { format, isSameDay, isSameYear, subDays } from 'date-fns';

export function versionTimeLabel(text: string, now: Date): string {
  const at = new Date(text);
  if (text === '' || Number.isNaN(at.getTime())) return '';
  if (isSameDay(at, now)) return `Today ${format(at, 'HH:mm')}`;
  if (isSameDay(at, subDays(now, 1))) return `Yesterday ${format(at, 'HH:mm')}`;
  if (isSameYear(at, now)) return format(at, 'EEE d MMM HH:mm');
  return format(at, 'd MMM yyyy HH:mm');
}

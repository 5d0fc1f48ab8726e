// Small texts of the plan view.
import { format } from 'date-fns';

export function hhmm(minute: number): string {
  const m = Math.max(0, Math.min(1440, Math.round(minute)));
  return `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
}

/** "09:00–09:30" (an en dash). */
export function minuteRange(start: number, end: number): string {
  return `${hhmm(start)}–${hhmm(end)}`;
}

export function timeOf(date: Date): string {
  return format(date, 'HH:mm');
}

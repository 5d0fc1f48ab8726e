// Snoozing: the ready-made snooze times for a moment, and the words that tell until when.
import { addDays, addHours, differenceInCalendarDays, format, setHours, startOfDay } from 'date-fns';
import { nextMonday, nextWeekday } from '@/lib/date-presets';

export type SnoozePresetId = 'later' | 'evening' | 'tomorrow' | 'weekend' | 'week';

export interface SnoozePreset {
  id: SnoozePresetId;
  label: string;
  /** A short time text shown beside the label. */
  hint: string;
  at: Date;
}

const MORNING_HOUR = 9;
const EVENING_HOUR = 19;
/** Six days: later snoozes name their date. */
const WEEK_LABEL_MS = 518_400_000;

/** The snooze times offered at `now`, in menu order; those that do not fit the moment are left out. */
export function snoozePresets(now: Date): SnoozePreset[] {
  const today = startOfDay(now);
  const presets: SnoozePreset[] = [];
  // Three hours ahead on the next quarter hour; the seconds are dropped, not rounded.
  const later = addHours(now, 3);
  later.setMinutes(Math.ceil(later.getMinutes() / 15) * 15, 0, 0);
  if (differenceInCalendarDays(later, now) === 0 && later.getHours() < 21) {
    presets.push({ id: 'later', label: 'Later today', hint: format(later, 'HH:mm'), at: later });
  }
  if (now.getHours() < 17) {
    const evening = setHours(today, EVENING_HOUR);
    presets.push({ id: 'evening', label: 'This evening', hint: format(evening, 'HH:mm'), at: evening });
  }
  const tomorrow = setHours(addDays(today, 1), MORNING_HOUR);
  presets.push({ id: 'tomorrow', label: 'Tomorrow', hint: format(tomorrow, 'EEE HH:mm'), at: tomorrow });
  const weekday = now.getDay();
  if (weekday >= 1 && weekday <= 4) {
    const weekend = setHours(nextWeekday(today, 6), MORNING_HOUR);
    presets.push({ id: 'weekend', label: 'This weekend', hint: format(weekend, 'EEE HH:mm'), at: weekend });
  }
  const week = setHours(nextMonday(today), MORNING_HOUR);
  presets.push({ id: 'week', label: 'Next week', hint: format(week, 'EEE d MMM'), at: week });
  return presets;
}

/** "until 14:00", "until tomorrow 08:00", "until Mon 09:00" or "until Sat 15 Mar 09:00"; null when unreadable. */
export function snoozeUntilLabel(text: string, now: Date): string | null {
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return null;
  const days = differenceInCalendarDays(at, now);
  if (days === 0) return `until ${format(at, 'HH:mm')}`;
  if (days === 1) return `until tomorrow ${format(at, 'HH:mm')}`;
  if (at.getTime() - now.getTime() < WEEK_LABEL_MS) return `until ${format(at, 'EEE HH:mm')}`;
  return `until ${format(at, 'EEE d MMM HH:mm')}`;
}

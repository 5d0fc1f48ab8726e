// Times of day typed as text ("9", "930", "9:30", "09.30"), read as "HH:mm".

const LAST_MINUTE = 24 * 60 - 1;

function minutesOf(text: string): number | null {
  const match = /^(\d{1,2})(?:[:.]?(\d{2}))?$/.exec(text.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = match[2] === undefined ? 0 : Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

function textOf(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

/** The last time of a day that is a whole number of steps. */
function lastStep(step: number): number {
  return Math.floor(LAST_MINUTE / step) * step;
}

/**
 * The typed time as "HH:mm", moved to the nearest multiple of `step` minutes (at most the day's last
 * step); "" for empty text; null when it does not read as a time.
 */
export function normalizeTime(text: string, step = 1): string | null {
  if (text.trim() === '') return '';
  const minutes = minutesOf(text);
  if (minutes === null) return null;
  return textOf(Math.min(Math.round(minutes / step) * step, lastStep(step)));
}

/** The time moved by `delta` steps, kept inside the day; an empty or unreadable time starts at 00:00. */
export function stepTime(text: string, delta: number, step = 1): string {
  const minutes = minutesOf(text) ?? 0;
  const snapped = Math.round(minutes / step) * step;
  return textOf(Math.max(0, Math.min(snapped + delta * step, lastStep(step))));
}

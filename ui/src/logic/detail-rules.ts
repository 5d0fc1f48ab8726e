// The detail pane's editing rules: what the title, notes, tags, date and planned-time fields send.
import { startOfDay } from 'date-fns';
import type { Task, TaskPatch } from '@/bridge/records';
import { dueTextOf, dueTimeText, type ParsedDue } from '@/lib/due-dates';

const BREAKS = /\r\n|\r|\n|\u2028|\u2029|\u0085/g;

/** A title as typed or pasted: its lines joined without a space. */
export function titleInput(text: string): string {
  return text.replace(BREAKS, '');
}

/** Runs of whitespace made single spaces, the ends trimmed. */
export function collapseTitle(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

/** The title to send for the field's text, or null when it is empty or unchanged. */
export function titleToSend(draft: string, stored: string): string | null {
  const title = collapseTitle(titleInput(draft));
  return title === '' || title === stored ? null : title;
}

/** The description to send (null for empty text), or undefined when the text is unchanged. */
export function notesToSend(draft: string, stored: string): string | null | undefined {
  if (draft === stored) return undefined;
  return draft === '' ? null : draft;
}

export interface FieldDrafts {
  titleFocused: boolean;
  title: string;
  notesFocused: boolean;
  notes: string;
}

/** The one patch sent when the pane leaves a task: the focused fields' unsent texts; null when none. */
export function leavingPatch(task: Pick<Task, 'summary' | 'description'>, drafts: FieldDrafts): TaskPatch | null {
  const patch: TaskPatch = {};
  if (drafts.titleFocused) {
    const summary = titleToSend(drafts.title, task.summary);
    if (summary !== null) patch.summary = summary;
  }
  if (drafts.notesFocused) {
    const description = notesToSend(drafts.notes, task.description);
    if (description !== undefined) patch.description = description;
  }
  return Object.keys(patch).length > 0 ? patch : null;
}

/**
 * The tags after typing `typed`: split at ",", each piece trimmed and without one leading "#",
 * empty pieces dropped, new pieces appended once (exact comparison). Null when nothing is added.
 */
export function addTags(tags: readonly string[], typed: string): string[] | null {
  const next = [...tags];
  for (const raw of typed.split(',')) {
    const piece = raw.trim().replace(/^#/, '');
    if (piece !== '' && !next.includes(piece)) next.push(piece);
  }
  return next.length > tags.length ? next : null;
}

const LAST_QUARTER = 23 * 60 + 45;

/** The time a new plan proposes: now + 15 min to the nearest quarter hour, at most 23:45 the same day. */
export function proposedPlanTime(now: Date): string {
  const minutes = now.getHours() * 60 + now.getMinutes() + 15;
  const rounded = Math.min(Math.round(minutes / 15) * 15, LAST_QUARTER);
  return `${String(Math.floor(rounded / 60)).padStart(2, '0')}:${String(rounded % 60).padStart(2, '0')}`;
}

/** The local day and "HH:mm" time as a UTC text, or null when they form no valid time. */
export function plannedText(day: Date | null, time: string): string | null {
  const m = /^(\d{2}):(\d{2})$/.exec(time);
  if (day === null || Number.isNaN(day.getTime()) || !m || Number(m[1]) > 23 || Number(m[2]) > 59) return null;
  return dueTextOf(day, time);
}

/**
 * The date text after the time field was edited to `typed` ("HH:mm" or "" for none), or undefined
 * for no change: a changed time on the value's day (today without a value); emptied, the day alone.
 */
export function timeEdit(value: ParsedDue | null, typed: string, now: Date): string | undefined {
  if (typed === (dueTimeText(value) ?? '')) return undefined;
  if (typed === '' && value === null) return undefined;
  return dueTextOf(startOfDay(value?.date ?? now), typed === '' ? null : typed);
}

/** The date text for a chosen day, keeping the time being typed, else the value's time. */
export function dayEdit(day: Date, value: ParsedDue | null, typing: string | null): string {
  const time = typing !== null && typing !== '' ? typing : dueTimeText(value);
  return dueTextOf(day, time);
}

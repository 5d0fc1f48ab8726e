// The plan view's arithmetic: the day's tray and planned tasks, the day's request range, minutes
// of the day, busy time, the side-by-side layout of overlapping blocks and the quarter-hour snap.
//
// Minutes of the day are wall-clock minutes (hour × 60 + minute) of the shown local day, and a
// minute becomes an instant as `new Date(y, m, d, 0, minute)`: on a daylight-saving change day
// the hour lines and the plans then stay on the times the clock shows.
import { isSameDay, startOfDay } from 'date-fns';
import type { CalEvent, Task } from '@/bridge/records';
import { isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { searchContext } from '@/logic/search';
import { isSnoozed, plannedOn, startsLater } from '@/logic/task-timing';
import { taskInView } from '@/logic/views';

export const DAY_MINUTES = 1440;
export const MIN_BLOCK = 15;
export const DEFAULT_DURATION = 30;

const collator = new Intl.Collator();

function utcText(date: Date): string {
  return date.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

/** The local midnights starting the day and the next, as UTC texts without milliseconds. */
export function dayRange(day: Date): { from: string; to: string } {
  const from = startOfDay(day);
  const to = new Date(from.getFullYear(), from.getMonth(), from.getDate() + 1);
  return { from: utcText(from), to: utcText(to) };
}

/** The instant at a wall-clock minute of the day, as a UTC text. */
export function instantAt(day: Date, minute: number): string {
  return utcText(new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, minute));
}

/** The wall-clock minute of the instant on the day: 0 before the day, 1440 after it. */
export function minutesIntoDay(day: Date, instant: Date): number {
  const start = startOfDay(day);
  const next = new Date(start.getFullYear(), start.getMonth(), start.getDate() + 1);
  if (instant.getTime() <= start.getTime()) return 0;
  if (instant.getTime() >= next.getTime()) return DAY_MINUTES;
  return instant.getHours() * 60 + instant.getMinutes();
}

/** The minute rounded to the quarter hour, kept so that a block of the duration fits the day. */
export function snapMinutes(minute: number, duration = MIN_BLOCK): number {
  const snapped = Math.round(minute / 15) * 15;
  return Math.min(Math.max(0, snapped), DAY_MINUTES - Math.max(duration, MIN_BLOCK));
}

export function durationOf(task: Pick<Task, 'plannedMinutes'>): number {
  return task.plannedMinutes ?? DEFAULT_DURATION;
}

/** The tasks planned on the day, completed ones too, by their planned text. */
export function plannedTasks(tasks: readonly Task[], day: Date): Task[] {
  return tasks.filter((t) => plannedOn(t, day)).sort((a, b) => (a.planned! < b.planned! ? -1 : a.planned! > b.planned! ? 1 : 0));
}

function onDay(text: string | null, day: Date): boolean {
  const parsed = parseDue(text);
  return parsed !== null && isSameDay(parsed.date, day);
}

/** The tray's tasks for the day: Today's members (today) or those due or starting that day, not yet planned on it. */
export function planCandidates(tasks: readonly Task[], day: Date, now: Date): Task[] {
  const today = isSameDay(day, now);
  const ctx = searchContext([], now);
  const late = (t: Task) => {
    const due = parseDue(t.due);
    return isOverdue(due, now) && !isDueToday(due, now);
  };
  return tasks
    .filter((t) => (today ? taskInView('today', t, now, null, ctx) : onDay(t.due, day) || onDay(t.start, day)))
    .filter((t) => !t.completed && !isSnoozed(t, now) && !plannedOn(t, day) && !(today && startsLater(t, now)))
    .sort((a, b) => {
      const byLate = Number(late(b)) - Number(late(a));
      if (byLate !== 0) return byLate;
      const byPriority = (a.priority || 10) - (b.priority || 10);
      if (byPriority !== 0) return byPriority;
      const da = parseDue(a.due)?.date.getTime() ?? Number.POSITIVE_INFINITY;
      const db = parseDue(b.due)?.date.getTime() ?? Number.POSITIVE_INFINITY;
      if (da !== db) return da < db ? -1 : 1;
      return collator.compare(a.summary, b.summary);
    });
}

/** The tray: the candidates, then the tasks this view unplanned that are still unplanned and open. */
export function trayTasks(tasks: readonly Task[], day: Date, now: Date, unplanned: ReadonlySet<string>): Task[] {
  const candidates = planCandidates(tasks, day, now);
  const shown = new Set(candidates.map((t) => t.id));
  const back = tasks.filter((t) => unplanned.has(t.id) && t.planned === null && !t.completed && !shown.has(t.id));
  return [...candidates, ...back];
}

/** The length of the union of the timed events and the open planned tasks, clipped to [from, to]. */
export function busyMinutes(day: Date, events: readonly CalEvent[], planned: readonly Task[], from: number, to: number): number {
  const spans: [number, number][] = [];
  for (const e of events) {
    if (e.allDay) continue;
    const start = parseDue(e.start);
    const end = parseDue(e.end);
    if (start && end) spans.push([minutesIntoDay(day, start.date), minutesIntoDay(day, end.date)]);
  }
  for (const t of planned) {
    const at = parseDue(t.planned);
    if (t.completed || !at) continue;
    const start = minutesIntoDay(day, at.date);
    spans.push([start, start + durationOf(t)]);
  }
  const clipped = spans.map(([s, e]) => [Math.max(s, from), Math.min(e, to)] as const).filter(([s, e]) => e > s);
  clipped.sort((a, b) => a[0] - b[0]);
  let total = 0;
  let reach = from;
  for (const [s, e] of clipped) {
    const begin = Math.max(s, reach);
    if (e > begin) total += e - begin;
    reach = Math.max(reach, e);
  }
  return total;
}

export interface Block {
  id: string;
  start: number;
  end: number;
}

export interface Placement {
  column: number;
  columns: number;
}

/** Overlapping blocks side by side: each group of overlapping blocks shares its number of columns. */
export function columnLayout(blocks: readonly Block[]): Map<string, Placement> {
  const endOf = (b: Block) => Math.max(b.end, b.start + MIN_BLOCK);
  const sorted = [...blocks].sort((a, b) => a.start - b.start || endOf(b) - endOf(a) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const out = new Map<string, Placement>();
  let group: { id: string; column: number }[] = [];
  let columnEnds: number[] = [];
  let reach = Number.NEGATIVE_INFINITY;
  const close = () => {
    for (const g of group) out.set(g.id, { column: g.column, columns: columnEnds.length });
    group = [];
    columnEnds = [];
  };
  for (const block of sorted) {
    if (block.start >= reach) close();
    let column = columnEnds.findIndex((end) => end <= block.start);
    if (column === -1) {
      column = columnEnds.length;
      columnEnds.push(endOf(block));
    } else columnEnds[column] = endOf(block);
    group.push({ id: block.id, column });
    reach = Math.max(reach, endOf(block));
  }
  close();
  return out;
}

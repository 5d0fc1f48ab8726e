// The overview cards' texts and sizes.
import type { OverviewStats } from './overview-stats';

export const BAR_MAX_PX = 64;

export interface TodayCardText {
  title: string;
  description: string;
  /** Whole percentage of today's work done. */
  percent: number;
  streak: string | null;
}

export function todayCardText(s: OverviewStats): TodayCardText {
  const due = s.dueToday + s.overdue;
  const done = s.completedToday;
  let title = `${due} to go today`;
  if (done + due === 0) title = 'Nothing due today';
  else if (due === 0) title = 'Today is done';
  return {
    title,
    description: `${done} completed today · ${s.completedThisWeek} in the last 7 days`,
    percent: done + due === 0 ? 0 : Math.round((done / (done + due)) * 100),
    streak: s.streak > 1 ? `${s.streak} days in a row` : null,
  };
}

/** A bar's height: proportional with the tallest day at 64 px, at least 4 px with completions, 2 px without. */
export function barHeight(count: number, most: number): number {
  if (count <= 0) return 2;
  return Math.max(4, Math.round((count / Math.max(most, 1)) * BAR_MAX_PX));
}

export function barTooltip(count: number, day: Date): string {
  return `${count} on ${day.toDateString()}`;
}

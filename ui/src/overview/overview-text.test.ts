import { describe, expect, it } from 'vitest';
import type { OverviewStats } from './overview-stats';
import { barHeight, barTooltip, todayCardText } from './overview-text';

const stats = (over: Partial<OverviewStats>): OverviewStats => ({
  open: 0, overdue: 0, dueToday: 0, dueThisWeek: 0, completedToday: 0, completedThisWeek: 0, streak: 0, perDay: [], byList: [], snoozed: 0, unplanned: 0, ...over,
});

describe('todayCardText', () => {
  it.each<[Partial<OverviewStats>, string, number, string | null]>([
    [{}, 'Nothing due today', 0, null],
    [{ completedToday: 2, completedThisWeek: 5 }, 'Today is done', 100, null],
    [{ dueToday: 1, overdue: 1, completedToday: 1, streak: 3 }, '2 to go today', 33, '3 days in a row'],
    [{ dueToday: 2, streak: 1 }, '2 to go today', 0, null],
  ])('%j', (over, title, percent, streak) => {
    expect(todayCardText(stats(over))).toMatchObject({ title, percent, streak });
  });
  it('describes the completions', () => {
    expect(todayCardText(stats({ completedToday: 1, completedThisWeek: 4 })).description).toBe('1 completed today · 4 in the last 7 days');
  });
});

describe('bars', () => {
  it.each<[number, number, number]>([[0, 5, 2], [5, 5, 64], [1, 100, 4], [1, 2, 32]])('%i of %i → %i px', (c, most, px) => expect(barHeight(c, most)).toBe(px));
  it('writes the day as the date string', () => expect(barTooltip(3, new Date(2026, 11, 24))).toBe('3 on Thu Dec 24 2026'));
});

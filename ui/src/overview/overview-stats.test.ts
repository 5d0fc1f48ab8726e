import { describe, expect, it } from 'vitest';
import type { Task, TaskList } from '@/bridge/records';
import { task, utcText } from '@/logic/test-tasks';
import { local } from '@/logic/test-zone';
import { overviewStats } from './overview-stats';

const lists: TaskList[] = [
  { id: 'L1', name: 'Inbox', color: null, order: 0, readOnly: false },
  { id: 'L2', name: 'Work', color: null, order: 1, readOnly: false },
  { id: 'L3', name: 'Home', color: null, order: 2, readOnly: false },
];
// Wednesday 5 March 2025, 10:07.
const now = local(2025, 3, 5, 10, 7);
const done = (d: number, h = 12, status: Task['status'] = 'completed') => task({ status, completedAt: utcText(2025, 3, d, h) });

describe('overviewStats', () => {
  it('counts open, overdue (not today), due today, this week, snoozed and unplanned', () => {
    const tasks = [
      task({ due: '2025-03-04' }),
      task({ due: utcText(2025, 3, 5, 8) }),
      task({ due: '2025-03-05', planned: utcText(2025, 3, 5, 14) }),
      task({ due: '2025-03-11' }),
      task({ due: '2025-03-12' }),
      task({ due: '2025-03-05', snoozedUntil: utcText(2025, 3, 5, 18) }),
      task({ due: '2025-03-05', start: '2025-03-07' }),
      task({ due: '2025-03-01', status: 'completed' }),
    ];
    expect(overviewStats(tasks, lists, now)).toMatchObject({
      open: 5, overdue: 1, dueToday: 2, dueThisWeek: 3, snoozed: 1, unplanned: 2,
    });
  });

  it.each<[string, Task[], number, number, number]>([
    ['nothing', [], 0, 0, 0],
    ['three days before today, none today', [done(2), done(3), done(4)], 0, 3, 3],
    ['a gap breaks it', [done(1), done(3), done(4)], 0, 3, 2],
    ['today counts and starts it', [done(4), done(5, 9), done(5, 9)], 2, 3, 2],
    ['cancelled never counts', [done(5, 9, 'cancelled'), done(4, 12, 'cancelled')], 0, 0, 0],
    ['an unreadable time does not count', [task({ status: 'completed', completedAt: 'soon' })], 0, 0, 0],
  ])('completions: %s', (_name, tasks, today, week, streak) => {
    const stats = overviewStats(tasks, lists, now);
    expect([stats.completedToday, stats.completedThisWeek, stats.streak]).toEqual([today, week, streak]);
  });

  it('fourteen days with their letters, oldest first, by local day', () => {
    const stats = overviewStats([done(5, 0), done(4, 23), done(20 - 19, 12)], lists, now);
    expect(stats.perDay).toHaveLength(14);
    expect(stats.perDay.map((d) => d.letter).join('')).toBe('TFSSMTWTFSSMTW');
    expect(stats.perDay.at(-1)!.count).toBe(1);
    expect(stats.perDay.at(-2)!.count).toBe(1);
    expect(stats.perDay.at(-5)!.count).toBe(1);
  });

  it('by list: most first, ties in sidebar order', () => {
    const tasks = [task({ listId: 'L3' }), task({ listId: 'L2' }), task({ listId: 'L1' }), task({ listId: 'L3' }), task({ listId: 'L2', status: 'completed' })];
    expect(overviewStats(tasks, lists, now).byList.map((e) => [e.list.id, e.count])).toEqual([['L3', 2], ['L1', 1], ['L2', 1]]);
  });
});

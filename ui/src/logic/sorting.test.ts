import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { type SortMode, compareCompleted, manualRank, sortComparator, sortModes, sortTasks } from './sorting';
import { task, utcText } from './test-tasks';

const made = (tasks: Partial<Task>[]) => tasks.map((f, i) => task({ summary: `#${i}`, ...f }));
const order = (mode: SortMode, tasks: Partial<Task>[]) => made(tasks).sort(sortComparator(mode)).map((t) => t.summary);
/** The same through sortTasks, which reads a mode's leading keys once per task. */
const sortedOrder = (mode: SortMode, tasks: Partial<Task>[]) => sortTasks(made(tasks), sortComparator(mode)).map((t) => t.summary);

describe('sortComparator', () => {
  it.each<[SortMode, Partial<Task>[], string[]]>([
    ['smart', [{ summary: 'none' }, { summary: 'late', due: '2030-01-01' }, { summary: 'early', due: '2026-01-01' }], ['early', 'late', 'none']],
    // A whole day counts as its local midnight, also on the days the clocks change.
    ['smart', [{ summary: 'timed', due: utcText(2026, 3, 29, 0, 30) }, { summary: 'day', due: '2026-03-29' }], ['day', 'timed']],
    ['smart', [{ summary: 'timed', due: utcText(2026, 10, 25, 0, 30) }, { summary: 'day', due: '2026-10-25' }], ['day', 'timed']],
    ['smart', [{ summary: 'timed', due: utcText(2026, 3, 8, 0, 30) }, { summary: 'day', due: '2026-03-08' }], ['day', 'timed']],
    ['smart', [{ summary: 'late', due: '2030-01-01', priority: 1 }, { summary: 'early', due: '2026-01-01', priority: 9 }], ['early', 'late']],
    ['smart', [{ summary: 'p0', priority: 0 }, { summary: 'p9', priority: 9 }, { summary: 'p1', priority: 1 }], ['p1', 'p9', 'p0']],
    ['smart', [{ summary: 'b', sortOrder: 5 }, { summary: 'a', sortOrder: null }, { summary: 'c', sortOrder: -1 }], ['c', 'a', 'b']],
    ['smart', [{ summary: 'x', created: '2026-01-02T00:00:00Z' }, { summary: 'y', created: '2026-01-01T00:00:00Z' }, { summary: 'z' }], ['z', 'y', 'x']],
    ['smart', [{ summary: 'b' }, { summary: 'a' }], ['a', 'b']],
    ['priority', [{ summary: 'none' }, { summary: 'low', priority: 7 }, { summary: 'high', priority: 2, due: '2030-01-01' }, { summary: 'high2', priority: 2, due: '2026-01-01' }], ['high2', 'high', 'low', 'none']],
    ['title', [{ summary: 'Item 10' }, { summary: 'Item 2' }, { summary: 'item 1' }], ['item 1', 'Item 2', 'Item 10']],
    ['title', [{ summary: 'apple', due: '2030-01-01' }, { summary: 'Apple', due: '2026-01-01' }, { summary: 'Äpple' }], ['Apple', 'apple', 'Äpple']],
    ['created', [{ summary: 'old', created: '2020-01-01T00:00:00Z' }, { summary: 'none' }, { summary: 'new', created: '2026-01-01T00:00:00Z' }, { summary: 'bad', created: 'x' }], ['new', 'old', 'bad', 'none']],
    ['manual', [{ summary: 'c', sortOrder: 3 }, { summary: 'a', sortOrder: 1 }, { summary: 'b', created: '2001-01-01T00:00:02Z' }], ['a', 'b', 'c']],
    ['manual', [{ summary: 'later', sortOrder: 0, created: '2020-01-02T00:00:00Z' }, { summary: 'earlier', sortOrder: 0, created: '2020-01-01T00:00:00Z' }], ['earlier', 'later']],
  ])('%s orders %j', (mode, tasks, expected) => {
    expect(order(mode, tasks)).toEqual(expected);
    expect(sortedOrder(mode, tasks)).toEqual(expected);
  });

  it('orders completed rows most recent first, unknown last', () => {
    const rows = [
      task({ summary: 'none', status: 'completed' }),
      task({ summary: 'old', completedAt: '2026-01-01T00:00:00Z' }),
      task({ summary: 'new', completedAt: '2026-02-01T00:00:00Z' }),
    ];
    expect(rows.sort(compareCompleted).map((t) => t.summary)).toEqual(['new', 'old', 'none']);
  });

  it('offers manual order in list views only', () => {
    expect(sortModes.map((m) => [m.value, m.listViewsOnly])).toEqual([
      ['smart', false], ['manual', true], ['priority', false], ['title', false], ['created', false],
    ]);
  });
});

describe('manualRank', () => {
  it.each<[Partial<Task>, number]>([
    [{ sortOrder: 7, created: '2001-01-01T00:00:10Z' }, 7],
    [{ created: '2001-01-01T00:00:10Z' }, 10],
    [{ created: '2001-01-01T00:00:10.900Z' }, 10],
    [{ created: '1970-01-01T00:00:00Z' }, -978_307_200],
    [{ created: 'not a time' }, 0],
    [{}, 0],
  ])('%j ranks %i', (fields, rank) => {
    expect(manualRank(task(fields))).toBe(rank);
  });
});

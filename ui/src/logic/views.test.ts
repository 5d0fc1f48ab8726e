import { describe, expect, it } from 'vitest';
import type { Task, TaskList } from '@/bridge/records';
import { searchContext } from './search';
import { task, utcText } from './test-tasks';
import { local } from './test-zone';
import { edited, generator, store } from './test-stores';
import { builtInViewCounts, builtInViews, countsAfter, listCount, listCounts, tagCounts, tagCountsAfter, taskInView, viewCount, viewIsValid, viewQuery } from './views';

const now = local(2026, 3, 4, 10); // Wednesday 10:00
const lists: TaskList[] = [
  { id: 'L1', name: 'Work', color: null, order: 1, readOnly: false },
  { id: 'L2', name: 'Home', color: null, order: 2, readOnly: false },
];
const saved = [{ id: 's1', name: 'Later', query: 'is:later' }, { id: 's2', name: 'X', query: '#x' }];
const ctx = searchContext(lists, now);
const inView = (view: string, fields: Partial<Task>) => taskInView(view, task(fields), now, viewQuery(view, saved), ctx);

describe('taskInView', () => {
  it.each<[string, Partial<Task>, boolean]>([
    ['today', { due: utcText(2026, 3, 4, 9) }, true],
    ['today', { due: '2026-03-03' }, true],
    ['today', { due: utcText(2026, 3, 3, 23, 59) }, true],
    ['today', { due: '2026-03-05' }, false],
    ['today', { start: '2026-03-04' }, true],
    ['today', { start: '2026-03-05' }, false],
    ['today', { start: '2026-03-03' }, false],
    ['today', { status: 'completed', completedAt: utcText(2026, 3, 4, 0, 5) }, true],
    ['today', { status: 'completed', completedAt: utcText(2026, 3, 3, 23, 55), due: '2026-03-04' }, false],
    ['plan', { due: '2026-03-04' }, true],
    ['upcoming', { due: '2026-02-01' }, true],
    ['upcoming', { due: '2026-02-01', status: 'completed' }, true],
    ['upcoming', { due: 'garbage' }, false],
    ['upcoming', { start: '2026-03-05' }, true],
    ['upcoming', { start: '2026-03-05', status: 'completed' }, false],
    ['upcoming', { start: '2026-03-04' }, false],
    ['upcoming', {}, false],
    ['important', { priority: 4 }, true],
    ['important', { priority: 5 }, false],
    ['important', { priority: 1, start: '2026-03-05' }, false],
    ['important', { priority: 1, start: '2026-03-05', status: 'completed' }, true],
    ['all', { status: 'cancelled' }, true],
    ['overview', {}, false],
    ['nonsense', {}, false],
    ['list:L1', { status: 'completed' }, true],
    ['list:L2', {}, false],
    ['tag:work', { categories: ['Work'] }, true],
    ['tag:wo"rk', { categories: ['wo"rk'] }, false],
    ['tag:wo"rk', { categories: ['work'] }, true],
    ['search:s2', { categories: ['x'] }, true],
    ['search:s2', {}, false],
    ['search:gone', {}, true],
  ])('%s holds %j: %s', (view, fields, expected) => {
    expect(inView(view, fields)).toBe(expected);
  });
});

describe('counts', () => {
  const tasks = [
    task({ id: 'due', due: '2026-03-04', categories: ['Work'] }),
    task({ id: 'snoozed', due: '2026-03-04', snoozedUntil: utcText(2026, 3, 4, 12), categories: ['work'] }),
    task({ id: 'woke', due: '2026-03-04', snoozedUntil: utcText(2026, 3, 4, 9) }),
    task({ id: 'later', start: '2026-03-06', priority: 2, categories: ['waiting'] }),
    task({ id: 'done', due: '2026-03-04', status: 'completed', completedAt: utcText(2026, 3, 4, 8), categories: ['Archive'] }),
    task({ id: 'planned', listId: 'L2', planned: utcText(2026, 3, 4, 14), categories: ['WORK', 'work'] }),
    task({ id: 'plannedTomorrow', listId: 'L2', planned: utcText(2026, 3, 5, 14) }),
    task({ id: 'plannedSnoozed', listId: 'L2', planned: utcText(2026, 3, 4, 15), snoozedUntil: utcText(2026, 3, 5, 9) }),
  ];
  const options = { lists, savedSearches: saved };

  it.each([
    ['today', 2],
    ['plan', 1],
    ['upcoming', 3],
    ['important', 0],
    ['all', 4],
    ['overview', 0],
    ['list:L1', 2],
    ['list:L2', 2],
    ['search:s1', 1],
    ['tag:work', 2],
  ])('viewCount of %s is %i', (view, count) => {
    expect(viewCount(view, tasks, now, options)).toBe(count);
  });

  it('counts every built-in view at once as each alone', () => {
    const more = [
      ...tasks,
      task({ id: 'overdue', due: '2026-03-01', priority: 1 }),
      task({ id: 'startsToday', start: '2026-03-04', priority: 9 }),
      task({ id: 'laterDue', start: '2026-03-06', due: '2026-03-09' }),
      task({ id: 'laterPlanned', start: '2026-03-06', planned: utcText(2026, 3, 4, 16) }),
      task({ id: 'cancelled', status: 'cancelled', due: '2026-03-04' }),
      task({ id: 'badDue', due: 'garbage', priority: 3 }),
    ];
    const alone = Object.fromEntries(builtInViews.map((v) => [v.id, viewCount(v.id, more, now, options)]));
    expect(builtInViewCounts(more, now)).toEqual(alone);
    expect(alone).toEqual({ today: 4, plan: 2, upcoming: 6, important: 2, all: 7 });
  });

  it('counts neither snoozed, waiting nor completed tasks beside a list', () => {
    expect([listCount('L1', tasks, now), listCount('L2', tasks, now)]).toEqual([2, 2]);
    expect(listCounts(['L1', 'L2', 'L3'], tasks, now)).toEqual({ L1: 2, L2: 2, L3: 0 });
  });

  it('merges tags under the spelling most tasks carry, keeps zero counts and orders them ignoring case', () => {
    expect(tagCounts(tasks, now)).toEqual([
      { tag: 'Archive', count: 0 },
      { tag: 'waiting', count: 0 },
      { tag: 'work', count: 2 },
    ]);
  });

  it('gives each number in the sidebar to the list header of that view (no search typed)', () => {
    const more = [
      ...tasks,
      task({ id: 'parent', uid: 'p', listId: 'L2', categories: ['Home'] }),
      task({ id: 'child', uid: 'c', parentUid: 'p', listId: 'L2', categories: ['home'] }),
      task({ id: 'childLater', uid: 'c2', parentUid: 'p', listId: 'L2', start: '2026-03-09' }),
      task({ id: 'childSnoozed', uid: 'c3', parentUid: 'p', listId: 'L2', snoozedUntil: utcText(2026, 3, 6, 9) }),
    ];
    const sidebar: [string, number][] = [
      ...Object.entries(builtInViewCounts(more, now)),
      ...Object.entries(listCounts(['L1', 'L2'], more, now)).map(([id, n]): [string, number] => [`list:${id}`, n]),
      ...tagCounts(more, now).map(({ tag, count }): [string, number] => [`tag:${tag}`, count]),
      ...saved.map((search): [string, number] => [`search:${search.id}`, viewCount(`search:${search.id}`, more, now, options)]),
    ];
    expect(sidebar.length).toBe(13);
    for (const [view, count] of sidebar) expect(viewCount(view, more, now, options, ''), view).toBe(count);
  });

  it('counts a folded subtask as any other task, and no waiting, completed or snoozed one', () => {
    const tasks = [
      task({ id: 'open' }),
      task({ id: 'waiting', start: '2026-12-30' }),
      task({ id: 'parent' }),
      task({ id: 'child', parentUid: 'parent' }),
      task({ id: 'folded' }),
      task({ id: 'foldedChild', parentUid: 'folded' }),
      task({ id: 'done', status: 'completed', completedAt: utcText(2026, 3, 4, 9) }),
      task({ id: 'snoozed', snoozedUntil: utcText(2026, 3, 5, 9) }),
    ];
    expect(viewCount('list:L1', tasks, now, options)).toBe(5);
  });

  it.each([
    ['list:L1', 'work', 1],
    ['list:L2', '#work', 1],
    ['all', 'is:later', 1],
    ['all', 'nothing-matches', 0],
  ])('in %s with %j typed in the search field, counts %i', (view, search, count) => {
    expect(viewCount(view, tasks, now, options, search)).toBe(count);
  });

  it.each<[string[][], string]>([
    [[['home'], ['Home'], ['home']], 'home'],
    [[['Home'], ['home']], 'Home'],
    [[['home'], ['Home']], 'Home'],
    [[['WORK', 'work'], ['Work']], 'WORK'],
    [[['Work'], ['work'], ['work', 'Work'], ['Work']], 'Work'],
  ])('shows the tags %j as one, spelled %j, in any order of the tasks', (spellings, shown) => {
    const carrying = spellings.map((categories, n) => task({ id: `t${n}`, categories }));
    expect(tagCounts(carrying, now).map((t) => t.tag)).toEqual([shown]);
    expect(tagCounts([...carrying].reverse(), now).map((t) => t.tag)).toEqual([shown]);
  });
});

describe('views', () => {
  it('lists the built-in views in order', () => {
    expect(builtInViews).toEqual([
      { id: 'today', label: 'Today' },
      { id: 'plan', label: 'Plan' },
      { id: 'upcoming', label: 'Upcoming' },
      { id: 'important', label: 'Important' },
      { id: 'all', label: 'All tasks' },
    ]);
  });

  it.each([
    ['list:L1', true], ['list:gone', false], ['search:s1', true], ['search:gone', false],
    ['tag:anything', true], ['today', true], ['overview', true],
  ])('%s is valid: %s', (view, valid) => {
    expect(viewIsValid(view, lists, saved)).toBe(valid);
  });

  it.each([
    ['tag:a"b', { empty: false }],
    ['search:s1', { wantsLater: true }],
    ['search:gone', { empty: true }],
    ['today', null],
  ])('the query of %s', (view, expected) => {
    const query = viewQuery(view, saved);
    if (expected === null) expect(query).toBeNull();
    else expect(query).toMatchObject(expected);
  });
});

// Counts of a store brought up to date after edits of a few tasks, each checked against counting anew.
describe.each([1, 2, 3, 4])('counts brought up to date after edits, store %i', (seed) => {
  const savedSearches = [
    { id: 'waiting', name: 'Waiting', query: 'is:later' },
    { id: 'milk', name: 'Milk', query: 'milk -#home' },
  ];
  const counters: [string, (tasks: readonly Task[]) => Record<string, number>][] = [
    ['views', (tasks) => builtInViewCounts(tasks, now)],
    ['lists', (tasks) => listCounts(['L1', 'L2', 'L3'], tasks, now)],
    ['saved searches', (tasks) => Object.fromEntries(savedSearches.map((s) => [s.id, viewCount(`search:${s.id}`, tasks, now, { lists, savedSearches })]))],
  ];
  it.each(counters)('of the %s', (_, count) => {
    const pick = generator(seed * 5 + 1);
    let tasks = store(seed, 60);
    let counts = count(tasks);
    let tags = tagCounts(tasks, now);
    let kept = 0;
    for (let step = 0; step < 40; step += 1) {
      const at = pick(tasks.length);
      const replaced: [Task, Task][] = [[tasks[at], edited(tasks[at], pick, 60)]];
      tasks = tasks.map((t, n) => (n === at ? replaced[0][1] : t));
      counts = countsAfter(counts, replaced, count);
      expect(counts, `step ${step}`).toEqual(count(tasks));
      const after = tagCountsAfter(tags, replaced, now);
      if (after !== null) kept += 1;
      tags = after ?? tagCounts(tasks, now);
      expect(tags, `step ${step}`).toEqual(tagCounts(tasks, now));
    }
    expect(kept).toBeGreaterThan(20);
  });
});

import { describe, expect, it } from 'vitest';
import type { TaskList } from '@/bridge/records';
import type { QuickAddFields } from '@/logic/quick-add';
import { task } from '@/logic/test-tasks';
import { local } from '@/logic/test-zone';
import { addBarTarget, addBarTask, addedElsewhereText, shownInView, type TargetInput } from './add-bar-rules';

const list = (id: string, name: string, readOnly = false): TaskList => ({ id, name, color: null, order: null, readOnly });
const lists = [list('in', 'Inbox'), list('work', 'Work'), list('shared', 'Shared', true), list('home', 'Home')];
const searches = [
  { id: 's1', name: 'Work !1', query: '#work !1' },
  { id: 's2', name: 'Home list', query: 'list:home due:tomorrow' },
  { id: 's3', name: 'Shared', query: 'list:shared' },
];

describe('addBarTarget', () => {
  const base: TargetInput = { typedList: null, view: 'today', lists, savedSearches: searches, picked: null, fallback: 'in' };
  it.each<[string, Partial<TargetInput>, string | null, string | null]>([
    ['the typed list first', { typedList: 'wo', view: 'list:home' }, 'work', null],
    ['a typed read-only list does not match', { typedList: 'shared' }, 'in', 'shared'],
    ['no match: the fallback, with the name', { typedList: 'nolist' }, 'in', 'nolist'],
    ['the list view’s list', { view: 'list:home', picked: 'work' }, 'home', null],
    ['the saved search’s list', { view: 'search:s2', picked: 'work' }, 'home', null],
    ['a saved search naming a read-only list falls through', { view: 'search:s3', picked: 'work' }, 'work', null],
    ['the picker’s choice', { picked: 'home' }, 'home', null],
    ['the default', {}, 'in', null],
    ['nothing writable', { lists: [list('shared', 'Shared', true)], fallback: null }, null, null],
  ])('%s', (_name, over, expected, unmatched) => {
    const target = addBarTarget({ ...base, ...over });
    expect([target.list?.id ?? null, target.unmatched]).toEqual([expected, unmatched]);
  });
});

describe('addBarTask', () => {
  const now = local(2025, 3, 5, 10, 7);
  const parsed = (over: Partial<QuickAddFields> = {}): QuickAddFields => ({
    summary: 'Buy milk', due: null, start: null, priority: null, categories: [], rrule: null, list: null, ...over,
  });
  it.each<[string, Partial<QuickAddFields>, string, string | null, { due: string | null; priority: number; categories: string[] }]>([
    ['all tasks: nothing added', {}, 'all', null, { due: null, priority: 0, categories: [] }],
    ['today: today', {}, 'today', null, { due: '2025-03-05', priority: 0, categories: [] }],
    ['upcoming: 24 hours ahead', {}, 'upcoming', null, { due: '2025-03-06', priority: 0, categories: [] }],
    ['the parsed due wins', { due: '2025-03-09' }, 'today', null, { due: '2025-03-09', priority: 0, categories: [] }],
    ['the bar’s day before the view’s', {}, 'today', '2025-03-07', { due: '2025-03-07', priority: 0, categories: [] }],
    ['important: priority 1', {}, 'important', null, { due: null, priority: 1, categories: [] }],
    ['important keeps a typed priority', { priority: 9 }, 'important', null, { due: null, priority: 9, categories: [] }],
    ['a tag view adds its tag', { categories: ['x'] }, 'tag:home', null, { due: null, priority: 0, categories: ['x', 'home'] }],
    ['a tag present in another case stays once', { categories: ['Home'] }, 'tag:home', null, { due: null, priority: 0, categories: ['Home'] }],
    ['a saved search: tag and priority', {}, 'search:s1', null, { due: null, priority: 1, categories: ['work'] }],
    ['a saved search keeps a typed priority', { priority: 5 }, 'search:s1', null, { due: null, priority: 5, categories: ['work'] }],
    ['a saved search’s due when none is set', {}, 'search:s2', null, { due: '2025-03-06', priority: 0, categories: [] }],
  ])('%s', (_name, over, view, dueOn, expected) => {
    const task = addBarTask(parsed(over), { view, savedSearches: searches, dueOn, now });
    expect({ due: task.due, priority: task.priority, categories: task.categories }).toEqual(expected);
    expect(task.summary).toBe('Buy milk');
  });
});

describe('shownInView and addedElsewhereText', () => {
  const now = local(2025, 3, 5, 10, 7);
  it.each<[string, Parameters<typeof task>[0], string, string, boolean, string]>([
    ['today, due today', { due: '2025-03-05' }, 'today', '', true, 'Added to Inbox · Today'],
    ['today, due tomorrow', { due: '2025-03-06' }, 'today', '', false, 'Added to Inbox · Tomorrow'],
    ['today, due tomorrow at nine', { due: local(2025, 3, 6, 9, 0).toISOString().replace(/\.\d{3}Z$/, 'Z') }, 'today', '', false, 'Added to Inbox · Tomorrow 09:00'],
    ['upcoming, no due', { due: null }, 'upcoming', '', false, 'Added to Inbox'],
    ['important, no priority', { priority: 0 }, 'important', '', false, 'Added to Inbox'],
    ['its own list', { listId: 'in' }, 'list:in', '', true, 'Added to Inbox'],
    ['another list', { listId: 'in' }, 'list:work', '', false, 'Added to Inbox'],
    ['a search it matches', { summary: 'Buy milk' }, 'all', 'milk', true, 'Added to Inbox'],
    ['a search it does not match', { summary: 'Buy milk' }, 'all', 'bread', false, 'Added to Inbox'],
  ])('%s', (_name, fields, view, search, shown, text) => {
    const added = task({ listId: 'in', ...fields });
    expect(shownInView(added, { view, lists, savedSearches: searches, search, now })).toBe(shown);
    expect(addedElsewhereText(lists[0]!, added, now)).toBe(text);
  });
});

import { describe, expect, it } from 'vitest';
import type { TaskList } from '@/bridge/records';
import { emptyStateText } from './empty-state-text';
import { viewSubtitle, viewTitle } from './header-text';

const lists: TaskList[] = [
  { id: 'L1', name: 'Work', color: '#3B82F6', order: 0, readOnly: false },
  { id: 'L2', name: 'Shared', color: null, order: 1, readOnly: true },
];
const saved = [{ id: 's1', name: 'Urgent work', query: '#work !1' }];
// Thursday, 24 December 2026, 10:00.
const now = new Date(2026, 11, 24, 10, 0);

describe('viewTitle', () => {
  it.each([
    ['list:L1', { kind: 'list', text: 'Work', color: '#3B82F6' }],
    ['list:L2', { kind: 'list', text: 'Shared', color: null }],
    ['tag:home', { kind: 'tag', text: '#home', color: null }],
    ['search:s1', { kind: 'search', text: 'Urgent work', color: null }],
    ['upcoming', { kind: 'view', text: 'Upcoming', color: null }],
    ['all', { kind: 'view', text: 'All tasks', color: null }],
    ['list:gone', { kind: 'view', text: 'Tasks', color: null }],
    ['search:gone', { kind: 'view', text: 'Tasks', color: null }],
  ])('%s', (view, expected) => {
    expect(viewTitle(view, lists, saved)).toEqual(expected);
  });
});

describe('viewSubtitle', () => {
  it.each<[string, number | null, boolean, string]>([
    ['today', 3, false, 'Thursday, 24 December · 3 tasks'],
    ['today', 1, false, 'Thursday, 24 December · 1 task'],
    ['search:s1', 0, false, '#work !1 · 0 tasks'],
    ['list:L2', 2, true, '2 tasks · read-only'],
    ['all', 1, false, '1 task'],
    // Not all tasks in yet: no count rather than a wrong one.
    ['today', null, false, 'Thursday, 24 December'],
    ['search:s1', null, false, '#work !1'],
    ['list:L2', null, true, 'read-only'],
    ['all', null, false, ''],
  ])('%s with %d', (view, count, readOnly, expected) => {
    expect(viewSubtitle({ view, savedSearches: saved, count, readOnly, now })).toBe(expected);
  });
});

describe('emptyStateText', () => {
  it.each<[string, boolean, boolean, string, string]>([
    ['today', true, false, 'No matching tasks', 'Try a different search.'],
    ['today', false, false, 'Nothing due today', 'Enjoy the free time — or plan ahead in Upcoming.'],
    ['upcoming', false, false, 'Nothing scheduled', 'Tasks with a due date show up here.'],
    ['important', false, false, 'No important tasks', 'Tasks with high priority show up here.'],
    ['tag:home', false, false, 'No open tasks with this tag', 'Add one above and it gets the tag.'],
    ['search:s1', false, false, 'Nothing matches this search', 'Tasks show up here as soon as they match.'],
    ['list:L1', false, false, 'No tasks yet', 'Add one above — press N anywhere to start typing.'],
    ['all', false, true, 'No tasks yet', 'Add one above.'],
  ])('%s (searching %s, coarse %s)', (view, searching, coarse, title, body) => {
    expect(emptyStateText(view, searching, coarse)).toEqual({ title, body });
  });
});

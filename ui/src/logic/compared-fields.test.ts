import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { comparedFields, differingFields, restorePatch } from './compared-fields';
import { task } from './test-tasks';

const keys = (a: Task, b: Task) => differingFields(a, b).map((f) => f.key);

describe('differingFields', () => {
  it.each<[string, Partial<Task>, Partial<Task>, string[]]>([
    ['priority within one level', { priority: 1 }, { priority: 3 }, []],
    ['priority across levels', { priority: 1 }, { priority: 5 }, ['priority']],
    ['notes differing by surrounding whitespace', { description: '  buy milk\n' }, { description: 'buy milk' }, []],
    ['notes differing inside', { description: 'a b' }, { description: 'a  b' }, ['description']],
    ['no rule against an empty rule', { rrule: null }, { rrule: '' }, []],
    ['tags in another order', { categories: ['a', 'b'] }, { categories: ['b', 'a'] }, ['categories']],
    ['equal reminders', { reminders: [{ offset: -300, related: 'due' }] }, { reminders: [{ offset: -300, related: 'due' }] }, []],
    ['planned minutes none against 0', { planned: '2025-03-05T09:00:00Z', plannedMinutes: null }, { planned: '2025-03-05T09:00:00Z', plannedMinutes: 0 }, []],
    ['planned minutes none against 30', { planned: '2025-03-05T09:00:00Z', plannedMinutes: null }, { planned: '2025-03-05T09:00:00Z', plannedMinutes: 30 }, ['planned']],
    ['snooze none against empty', { snoozedUntil: null }, { snoozedUntil: '' }, []],
    ['title and due, in table order', { summary: 'A', due: '2025-03-05' }, { summary: 'B', due: null }, ['summary', 'due']],
    ['order, completion time and status changes', { sortOrder: 1, completedAt: 'x' }, { sortOrder: 2, completedAt: null }, []],
    ['everything', { status: 'completed', start: '2025-03-01', parentUid: 'P', categories: ['x'] }, {}, ['status', 'start', 'categories', 'parentUid']],
  ])('%s', (_, a, b, expected) => {
    expect(keys(task({ id: 'a', ...a }), task({ id: 'a', ...b }))).toEqual(expected);
  });

  it('keeps the twelve fields in table order', () => {
    expect(comparedFields.map((f) => f.label)).toEqual([
      'Title', 'Status', 'Due', 'Start', 'Priority', 'Repeat', 'Tags', 'Reminders', 'Planned', 'Snoozed', 'Subtask of', 'Notes',
    ]);
  });
});

describe('restorePatch', () => {
  it.each<[string, Partial<Task>, Partial<Task>, unknown]>([
    ['only the due date', { due: '2025-03-05' }, { due: '2025-03-07' }, { due: '2025-03-07' }],
    ['due removed', { due: '2025-03-05' }, { due: null }, { due: null }],
    ['planned writes both fields', { planned: null }, { planned: '2025-03-05T09:00:00Z', plannedMinutes: 45 }, { planned: '2025-03-05T09:00:00Z', plannedMinutes: 45 }],
    ['empty notes as null', { description: 'old' }, { description: '' }, { description: null }],
    ['priority within a level is no change', { priority: 1 }, { priority: 2 }, null],
    ['title and tags', { summary: 'A', categories: [] }, { summary: 'B', categories: ['x'] }, { summary: 'B', categories: ['x'] }],
  ])('%s', (_, a, b, expected) => {
    expect(restorePatch(task({ id: 'r', ...a }), task({ id: 'r', ...b }))).toEqual(expected);
  });
});

describe('shown values', () => {
  const ctx = { now: new Date(2025, 2, 5, 10, 7), tasks: { p: task({ id: 'p', uid: 'P', summary: 'Parent' }) } };
  const shown = (key: string, fields: Partial<Task>) => comparedFields.find((f) => f.key === key)!.shown(task(fields), ctx);

  it.each<[string, Partial<Task>, string]>([
    ['summary', { summary: '' }, 'Untitled task'],
    ['status', { status: 'in-process' }, 'In progress'],
    ['due', { due: '2025-03-06' }, 'Tomorrow'],
    ['due', {}, 'No due date'],
    ['priority', { priority: 7 }, 'Low'],
    ['rrule', {}, 'Does not repeat'],
    ['categories', { categories: ['home', 'car'] }, '#home #car'],
    ['reminders', {}, 'No reminders'],
    ['planned', { planned: '2025-03-05', plannedMinutes: null }, 'Today for 30 min'],
    ['snoozedUntil', {}, 'Not snoozed'],
    ['parentUid', { parentUid: 'P' }, 'Parent'],
    ['parentUid', { parentUid: 'Q' }, 'Another task'],
    ['description', { description: ' note \n' }, 'note'],
  ])('%s of %j', (key, fields, expected) => {
    expect(shown(key, fields)).toBe(expected);
  });
});

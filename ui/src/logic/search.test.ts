import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { matchesSearch, parseSearch, priorityWord, searchContext, searchExamples } from './search';
import { task, utcText } from './test-tasks';
import { local } from './test-zone';

const now = local(2027, 1, 7, 9); // Thursday 09:00
const lists = [
  { id: 'L1', name: 'Work' },
  { id: 'L2', name: 'Homework' },
  { id: 'L3', name: 'My List' },
];
const ctx = searchContext(lists, now);
const matches = (query: string, t: Task) => matchesSearch(t, parseSearch(query), ctx);

describe('matchesSearch', () => {
  it.each<[string, Partial<Task>, boolean]>([
    ['#home -is:done', { categories: ['Home'] }, true],
    ['#home -is:done', { categories: ['home'], status: 'in-process' }, true],
    ['#home -is:done', { categories: ['home'], status: 'completed' }, false],
    ['#home -is:done', { categories: ['home'], status: 'cancelled' }, true],
    ['#home', { categories: ['homework'] }, false],
    ['tag:"two words"', { categories: ['Two Words'] }, true],
    ['#', { summary: 'a # b' }, true],
    ['!', { priority: 6 }, true],
    ['!', { priority: 9 }, true],
    ['!', { priority: 5 }, false],
    ['!!', { priority: 5 }, true],
    ['!!!', { priority: 1 }, true],
    ['!!!', { priority: 4 }, true],
    ['!!!', { priority: 5 }, false],
    ['!0', { priority: 0 }, true],
    ['!none', { priority: 0 }, true],
    ['!0', { priority: 3 }, false],
    ['!HIGH', { priority: 2 }, true],
    ['!5', { priority: 5 }, false],
    ['!5', { summary: 'Call !5 now' }, true],
    ['priority:high', { priority: 3 }, true],
    ['p:!', { priority: 3 }, true],
    ['p:3', { priority: 7 }, true],
    ['priority:urgent', { summary: 'priority:urgent' }, true],
    ['priority:urgent', { priority: 1 }, false],
    ['list:"My List"', { listId: 'L3' }, true],
    ['list:"my list"', { listId: 'L3' }, true],
    ['list:work', { listId: 'L2' }, true],
    ['in:WORK', { listId: 'L1' }, true],
    ['list:work', { listId: 'L9' }, false],
    ['due:today', { due: '2027-01-07' }, true],
    ['due:TODAY', { due: utcText(2027, 1, 7, 23, 30) }, true],
    ['due:today', { due: '2027-01-08' }, false],
    ['due:tomorrow', { due: '2027-01-08' }, true],
    ['due:overdue', { due: utcText(2027, 1, 7, 8) }, true],
    ['due:overdue', { due: utcText(2027, 1, 7, 10) }, false],
    ['due:overdue', { due: '2027-01-07' }, false],
    ['due:overdue', { due: '2027-01-06' }, true],
    ['due:overdue', { due: '2027-01-06', status: 'completed' }, false],
    ['due:week', { due: '2027-01-13' }, true],
    ['due:week', { due: '2027-01-14' }, false],
    ['due:week', { due: '2027-01-06' }, false],
    ['due:none', { due: null }, true],
    ['due:none', { due: 'not a date' }, true],
    ['due:any', { due: '2027-01-06' }, true],
    ['due:any', { due: null }, false],
    ['due:2027-01-07', { due: '2027-01-07' }, true],
    ['due:2027-01-07', { due: utcText(2027, 1, 7, 0, 30) }, true],
    ['due:2027-01-07', { due: utcText(2027, 1, 7, 23, 59) }, true],
    ['due:2027-01-07', { due: utcText(2027, 1, 8, 0, 0) }, false],
    ['due:soon', { summary: 'due:soon it is' }, true],
    ['due:soon', { due: '2027-01-07' }, false],
    ['due: today', { summary: 'x due: y today' }, true],
    ['is:foo', { summary: 'IS:FOO' }, true],
    ['is:open', { status: 'in-process' }, true],
    ['is:todo', { status: 'cancelled' }, false],
    ['is:done', { status: 'completed' }, true],
    ['is:completed', { status: 'cancelled' }, false],
    ['is:progress', { status: 'in-process' }, true],
    ['is:in-progress', { status: 'needs-action' }, false],
    ['is:canceled', { status: 'cancelled' }, true],
    ['is:repeating', { rrule: 'FREQ=DAILY' }, true],
    ['is:recurring', { rrule: null }, false],
    ['is:reminder', { reminders: [{ offset: 0, related: 'due' }] }, true],
    ['is:subtask', { parentUid: 'p' }, true],
    ['is:important', { priority: 4 }, true],
    ['is:later', { start: '2027-01-08' }, true],
    ['is:later', { start: '2027-01-07' }, false],
    ['-is:later', { start: '2027-01-07' }, true],
    ['home', { categories: ['home'] }, true],
    ['milk', { summary: 'Buy MILK' }, true],
    ['oat', { description: 'with oats' }, true],
    ['foo:bar', { summary: 'see foo:bar' }, true],
    ['"two words"', { summary: 'Two  words' }, false],
    ['"two words"', { summary: 'two words' }, true],
    ['-', { summary: 'a - b' }, true],
    ['a.*', { summary: 'abc' }, false],
    ['a.*', { summary: 'a.* literally' }, true],
    ['milk bread', { summary: 'bread and milk' }, true],
    ['milk -bread', { summary: 'bread and milk' }, false],
    ['""', { summary: 'anything' }, true],
    ['', {}, true],
  ])('%j on %j: %s', (query, fields, expected) => {
    expect(matches(query, task(fields))).toBe(expected);
  });
});

describe('parseSearch', () => {
  it.each([
    ['#home -is:done', { wantsDone: false, wantsLater: false, defaults: { tags: ['home'], priority: null, due: null, list: null } }],
    ['-#home -!1 -list:x -due:today', { defaults: { tags: [], priority: null, due: null, list: null } }],
    ['is:done', { wantsDone: true }],
    ['-is:done', { wantsDone: false }],
    ['is:Cancelled', { wantsDone: true }],
    ['is:canceled', { wantsDone: true }],
    ['is:completed', { wantsDone: true }],
    ['is:open', { wantsDone: false }],
    ['is:later', { wantsLater: true }],
    ['-is:later', { wantsLater: false }],
    ['!1', { defaults: { tags: [], priority: 1, due: null, list: null } }],
    ['!!', { defaults: { tags: [], priority: 5, due: null, list: null } }],
    ['!', { defaults: { tags: [], priority: 9, due: null, list: null } }],
    ['!0', { defaults: { tags: [], priority: null, due: null, list: null } }],
    ['priority:high', { defaults: { tags: [], priority: null, due: null, list: null } }],
    ['due:today list:"My List" #Work tag:x', { defaults: { tags: ['Work', 'x'], priority: null, due: 'today', list: 'My List' } }],
    ['due:Tomorrow', { defaults: { tags: [], priority: null, due: null, list: null } }],
    ['due:tomorrow', { defaults: { tags: [], priority: null, due: 'tomorrow', list: null } }],
    ['', { empty: true }],
    ['""', { empty: true }],
    ['x', { empty: false }],
  ])('%j', (query, fields) => {
    expect(parseSearch(query)).toMatchObject(fields);
  });

  it('keeps the terms in text order, one clause each', () => {
    expect(parseSearch('a -b list:"c d" #e').clauses.map((c) => c.neg)).toEqual([false, true, false, false]);
  });
});

describe('priorityWord', () => {
  it.each([
    ['1', 'high'], ['HIGH', 'high'], ['!', 'high'], ['2', 'medium'], ['med', 'medium'], ['Medium', 'medium'],
    ['3', 'low'], ['low', 'low'], ['0', 'none'], ['none', 'none'], ['4', null], ['urgent', null],
  ])('%j is %s', (word, level) => {
    expect(priorityWord(word)).toBe(level);
  });
});

it('lists the six search examples in order', () => {
  expect(searchExamples.map(([pattern]) => pattern)).toEqual(['#home', '!1  !2  !3', 'list:Work', 'due:today', 'is:progress', '-#work']);
});

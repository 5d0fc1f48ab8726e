import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { flatRows, nestRows } from './rows';
import { pageSelection, selectionAfterDelete, stepSelection } from './selection';
import { sortComparator } from './sorting';
import { task } from './test-tasks';

describe('stepSelection', () => {
  const ids = ['a', 'b', 'c'];
  it.each<[string, string[], string | null, 1 | -1, string | null]>([
    ['next without a selection is the first', ids, null, 1, 'a'],
    ['previous without a selection is the last', ids, null, -1, 'c'],
    ['next', ids, 'a', 1, 'b'],
    ['previous', ids, 'b', -1, 'a'],
    ['clamped at the end', ids, 'c', 1, 'c'],
    ['clamped at the start', ids, 'a', -1, 'a'],
    ['a selection no row shows counts as none', ids, 'gone', 1, 'a'],
    ['no rows', [], 'a', 1, null],
  ])('%s', (_, rowIds, selected, step, expected) => {
    expect(stepSelection(rowIds, selected, step)).toBe(expected);
  });
});

describe('pageSelection', () => {
  const ids = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];
  it.each<[string, string | null, number, boolean, string | null]>([
    ['a page forward', 'a', 3, true, 'd'],
    ['a page back', 'f', 3, false, 'c'],
    ['clamped at the end', 'e', 3, true, 'g'],
    ['clamped at the start', 'b', 3, false, 'a'],
    ['forward without a selection is the first', null, 3, true, 'a'],
    ['back without a selection is the last', null, 3, false, 'g'],
    ['a selection no row shows counts as none', 'gone', 3, true, 'a'],
    ['a page shorter than a row still moves one', 'c', 0.4, true, 'd'],
  ])('%s', (_, selected, rows, forward, expected) => {
    expect(pageSelection(ids, selected, rows, forward)).toBe(expected);
  });

  it('no rows', () => expect(pageSelection([], 'a', 3, true)).toBeNull());
});

describe('selectionAfterDelete', () => {
  const a = task({ id: 'A', sortOrder: 1 });
  const b = task({ id: 'B', sortOrder: 2 });
  const c = task({ id: 'C', sortOrder: 3 });
  const child = task({ id: 'B1', parentUid: 'B', sortOrder: 1 });
  const grandchild = task({ id: 'B11', parentUid: 'B1', sortOrder: 1 });
  const all = [a, b, c, child, grandchild];
  const nested = nestRows(all, all, {}, sortComparator('manual'));
  const collapsed = nestRows(all, all, { B: true }, sortComparator('manual'));
  // A flat view may show a grandchild right below its grandparent.
  const flat = flatRows([a, b, grandchild, c], all);

  it.each<[string, ReturnType<typeof flatRows>, Task, string | null]>([
    ['the row below', nested, a, 'B'],
    ['the row above when it was the last', nested, c, 'B11'],
    ['nothing after an expanded parent', nested, b, null],
    ['a collapsed parent: the next row', collapsed, b, 'C'],
    ['a subtask: the row below it', nested, grandchild, 'C'],
    ['a descendant below in a flat view', flat, b, null],
    ['the only row', flatRows([a], all), a, null],
    ['a task no row shows', flatRows([a], all), c, null],
  ])('%s', (_, rows, deleted, expected) => {
    expect(selectionAfterDelete(rows, deleted, all)).toBe(expected);
  });
});

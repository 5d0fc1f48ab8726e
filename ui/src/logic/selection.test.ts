import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { flatRows, nestRows } from './rows';
import { selectionAfterDelete, stepSelection } from './selection';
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

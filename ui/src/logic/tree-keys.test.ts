import { describe, expect, it } from 'vitest';
import { nestRows } from './rows';
import { sortComparator } from './sorting';
import { task } from './test-tasks';
import { type TreeKeyMove, treeKeyMove } from './tree-keys';

describe('treeKeyMove', () => {
  // P with the subtask P1, which has P11; Q alone.
  const p = task({ id: 'P', sortOrder: 1 });
  const p1 = task({ id: 'P1', parentUid: 'P', sortOrder: 1 });
  const p11 = task({ id: 'P11', parentUid: 'P1', sortOrder: 1 });
  const q = task({ id: 'Q', sortOrder: 2 });
  const all = [p, p1, p11, q];
  const open = nestRows(all, all, {}, sortComparator('manual'));
  const folded = { P: true } as const;
  const closed = nestRows(all, all, folded, sortComparator('manual'));

  it.each<[string, boolean, string | null, boolean, TreeKeyMove]>([
    ['Right on a folded parent opens it', false, 'P', true, { kind: 'expand', uid: 'P' }],
    ['Right on an open parent goes to its first subtask', true, 'P', true, { kind: 'select', id: 'P1' }],
    ['Right on a subtask that is a parent goes deeper', true, 'P1', true, { kind: 'select', id: 'P11' }],
    ['Right on a row without subtasks does nothing', true, 'Q', true, null],
    ['Left on an open parent folds it', true, 'P', false, { kind: 'collapse', uid: 'P' }],
    ['Left on a subtask goes to its parent', true, 'P11', false, { kind: 'select', id: 'P1' }],
    ['Left on a folded parent at the top does nothing', false, 'P', false, null],
    ['Left on a top row without subtasks does nothing', true, 'Q', false, null],
    ['without a selection nothing happens', true, null, true, null],
  ])('%s', (_, expanded, selected, forward, expected) => {
    expect(treeKeyMove(expanded ? open : closed, selected, forward, expanded ? {} : folded)).toEqual(expected);
  });
});

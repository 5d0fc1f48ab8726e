import { describe, expect, it, vi } from 'vitest';
import type { Task } from '@/bridge/records';
import { applyReorder, moveByKeyboard, type MoveDirection, type ReorderDeps, type ReorderPlan } from './keyboard-moves';
import { nestRows } from './rows';
import { type SortMode, sortComparator } from './sorting';
import { task } from './test-tasks';

// A (1024) with children A1 (1024) and A2 (2048, its child A21), B (2048) with done child B1, C (3072).
const a = task({ id: 'A', sortOrder: 1024 });
const a1 = task({ id: 'A1', parentUid: 'A', sortOrder: 1024 });
const a2 = task({ id: 'A2', parentUid: 'A', sortOrder: 2048 });
const a21 = task({ id: 'A21', parentUid: 'A2', sortOrder: 1024 });
const b = task({ id: 'B', sortOrder: 2048 });
const b1 = task({ id: 'B1', parentUid: 'B', sortOrder: 1024, status: 'completed' });
const c = task({ id: 'C', sortOrder: 3072 });
const all = [a, a1, a2, a21, b, b1, c];
const open = all.filter((t) => !t.completed);
const rows = nestRows(open, all, {}, sortComparator('manual'));

const ids = (tasks: Task[]) => tasks.map((t) => t.id);

describe('moveByKeyboard', () => {
  it.each<[string, Task, MoveDirection, { siblings: string[]; index: number; newParent: string | null; reorder: boolean } | null]>([
    ['up among the top level', c, 'up', { siblings: ['A', 'B', 'C'], index: 1, newParent: null, reorder: true }],
    ['up on the first sibling does nothing', a, 'up', null],
    ['up on the first subtask does nothing', a1, 'up', null],
    ['down among subtasks', a1, 'down', { siblings: ['A1', 'A2'], index: 1, newParent: 'A', reorder: true }],
    ['down on the last sibling does nothing', c, 'down', null],
    ['in: the last open child of the sibling above', c, 'in', { siblings: [], index: 0, newParent: 'B', reorder: false }],
    ['in under a parent with children', b, 'in', { siblings: ['A1', 'A2'], index: 2, newParent: 'A', reorder: false }],
    ['in on the first sibling does nothing', a, 'in', null],
    ['out of a top-level parent', a2, 'out', { siblings: ['A', 'B', 'C'], index: 1, newParent: null, reorder: true }],
    ['out one level, under the grandparent', a21, 'out', { siblings: ['A1', 'A2'], index: 2, newParent: 'A', reorder: true }],
    ['out of nothing on a top-level task does nothing', b, 'out', null],
  ])('%s', (_, moved, direction, expected) => {
    const plan = moveByKeyboard(moved, direction, rows, all);
    if (expected === null) return expect(plan).toBeNull();
    expect(plan && { siblings: ids(plan.siblings), index: plan.index, newParent: plan.newParent, reorder: plan.reorder }).toEqual(expected);
  });

  it('does nothing for a task the rows do not show', () => {
    expect(moveByKeyboard(b1, 'up', rows, all)).toBeNull();
  });

  it('out of a shown parent only: a subtask shown at the top level stays', () => {
    const orphanRows = nestRows([a1, b], all, {}, sortComparator('manual'));
    expect(moveByKeyboard(a1, 'out', orphanRows, all)).toBeNull();
  });
});

describe('applyReorder', () => {
  function deps(sort: SortMode, collapsed: Record<string, boolean> = {}) {
    const calls: unknown[][] = [];
    const d: ReorderDeps = {
      view: 'list:L1',
      sort,
      collapsed,
      toggleCollapsed: (uid) => void calls.push(['toggleCollapsed', uid]),
      setSort: (view, mode) => void calls.push(['setSort', view, mode]),
      toast: (title, description) => void calls.push(['toast', title, description]),
      updateTasks: vi.fn(async (updates) => void calls.push(['updateTasks', updates])),
    };
    return { d, calls };
  }
  const up = moveByKeyboard(c, 'up', rows, all)!;
  const into = moveByKeyboard(c, 'in', rows, all)!;

  it.each<[string, ReorderPlan, SortMode, Record<string, boolean>, unknown[][]]>([
    ['a reorder in manual order sends one update', up, 'manual', {}, [['updateTasks', [{ id: 'C', patch: { sortOrder: 1536 } }]]]],
    ['a reorder in another order switches to manual first', up, 'smart', {}, [
      ['setSort', 'list:L1', 'manual'],
      ['toast', 'Sorted manually', 'Change the order any time with the sort button.'],
      ['updateTasks', [{ id: 'C', patch: { sortOrder: 1536 } }]],
    ]],
    ['nesting is no reorder and expands a collapsed parent', into, 'priority', { B: true }, [
      ['toggleCollapsed', 'B'],
      ['updateTasks', [{ id: 'C', patch: { parentUid: 'B' } }]],
    ]],
    ['an expanded parent stays as it is', into, 'manual', { A: true }, [['updateTasks', [{ id: 'C', patch: { parentUid: 'B' } }]]]],
  ])('%s', async (_, plan, sort, collapsed, expected) => {
    const { d, calls } = deps(sort, collapsed);
    await applyReorder(plan, d);
    expect(calls).toEqual(expected);
  });

  it('sends nothing when no rank changes', async () => {
    const { d, calls } = deps('manual');
    await applyReorder({ moved: b, siblings: [a, b, c], index: 1, newParent: null, reorder: true }, d);
    expect(calls).toEqual([]);
  });
});

import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { nestRows } from '@/logic/rows';
import { sortComparator } from '@/logic/sorting';
import { isDescendant } from '@/logic/task-tree';
import { task, utcText } from '@/logic/test-tasks';
import { local } from '@/logic/test-zone';
import { type DropPosition, dropOnRow, dropOnSidebar, emptyAreaTarget, rowDropPosition } from './drop-rules';

describe('rowDropPosition', () => {
  it.each<[number, DropPosition]>([
    [0, 'before'],
    [10, 'before'],
    [27.9, 'before'],
    [28, 'inside'],
    [50, 'inside'],
    [72, 'inside'],
    [72.1, 'after'],
    [100, 'after'],
  ])('%s of 100 px is %s', (y, pos) => expect(rowDropPosition(y, 100)).toBe(pos));
});

// A (1024) with children A1, A2 (child A21); B (2048); C (3072); X in another list.
const a = task({ id: 'A', sortOrder: 1024 });
const a1 = task({ id: 'A1', parentUid: 'A', sortOrder: 1024 });
const a2 = task({ id: 'A2', parentUid: 'A', sortOrder: 2048 });
const a21 = task({ id: 'A21', parentUid: 'A2', sortOrder: 1024 });
const b = task({ id: 'B', sortOrder: 2048 });
const c = task({ id: 'C', sortOrder: 3072 });
const x = task({ id: 'X', listId: 'L2' });
const all = [a, a1, a2, a21, b, c, x];
const rows = nestRows([a, a1, a2, a21, b, c], all, {}, sortComparator('manual'));
const row = (t: Task) => rows.find((r) => r.task.id === t.id)!;
const ids = (tasks: Task[]) => tasks.map((t) => t.id);

describe('isDescendant', () => {
  it.each<[string, Task, Task, boolean]>([
    ['grandchild of its grandparent', a21, a, true],
    ['child of its parent', a1, a, true],
    ['a parent is not its child’s descendant', a, a1, false],
    ['a sibling', b, a, false],
    ['itself', a, a, false],
    ['another list', x, a, false],
  ])('%s', (_name, t, ancestor, expected) => expect(isDescendant(t, ancestor, all)).toBe(expected));

  it('stops on a loop', () => {
    const p = task({ id: 'P', parentUid: 'Q' });
    const q = task({ id: 'Q', parentUid: 'P' });
    expect(isDescendant(p, c, [p, q, c])).toBe(false);
  });
});

describe('dropOnRow', () => {
  it.each<[string, Task, Task, DropPosition, { siblings: string[]; index: number; newParent: string | null; reorder: boolean } | null]>([
    ['the same task', b, b, 'inside', null],
    ['another list', x, b, 'before', null],
    ['a parent onto its grandchild', a, a21, 'inside', null],
    ['a parent onto its child, before', a, a1, 'before', null],
    ['inside: the last open child, not a reorder', c, b, 'inside', { siblings: [], index: 0, newParent: 'B', reorder: false }],
    ['inside a parent with children', c, a, 'inside', { siblings: ['A1', 'A2'], index: 2, newParent: 'A', reorder: false }],
    ['after an expanded parent: its first shown child', c, a, 'after', { siblings: ['A1', 'A2'], index: 0, newParent: 'A', reorder: true }],
    ['before a top-level row', c, a, 'before', { siblings: ['A', 'B'], index: 0, newParent: null, reorder: true }],
    ['after a top-level row', c, a1, 'after', { siblings: ['A1', 'A2'], index: 1, newParent: 'A', reorder: true }],
    ['between two others', c, b, 'before', { siblings: ['A', 'B'], index: 1, newParent: null, reorder: true }],
    ['a subtask out to the top level', a1, b, 'after', { siblings: ['A', 'B', 'C'], index: 2, newParent: null, reorder: true }],
  ])('%s', (_name, dragged, target, pos, expected) => {
    const plan = dropOnRow(dragged, row(target), pos, rows, all, {});
    expect(plan && { siblings: ids(plan.siblings), index: plan.index, newParent: plan.newParent, reorder: plan.reorder }).toEqual(expected);
  });

  it('after a collapsed parent joins its level', () => {
    const folded = nestRows([a, a1, a2, b, c], all, { A: true }, sortComparator('manual'));
    const plan = dropOnRow(c, folded.find((r) => r.task.id === 'A')!, 'after', folded, all, { A: true });
    expect(plan && [ids(plan.siblings), plan.index, plan.newParent]).toEqual([['A', 'B'], 1, null]);
  });
});

describe('emptyAreaTarget', () => {
  it.each<[string, string, boolean]>([
    ['after the last top-level row', 'A1', true],
    ['not when the last row is the dragged one', 'C', false],
  ])('%s', (_name, dragged, found) => {
    expect(emptyAreaTarget(rows, dragged)).toEqual(found ? { kind: 'row', id: 'C', pos: 'after' } : null);
  });

  it('not when the last top-level row shows children', () => {
    expect(emptyAreaTarget(nestRows([a, a1], all, {}, sortComparator('manual')), 'B')).toBeNull();
  });
});

describe('dropOnSidebar', () => {
  const now = local(2025, 3, 5, 10, 7);
  it.each<[string, Partial<Task>, Parameters<typeof dropOnSidebar>[1], ReturnType<typeof dropOnSidebar>]>([
    ['Today keeps the time of day', { due: utcText(2025, 3, 3, 14, 30) }, { kind: 'view', id: 'today' }, { kind: 'edit', patch: { due: utcText(2025, 3, 5, 14, 30) } }],
    ['Today keeps a whole day whole', { due: '2025-03-01' }, { kind: 'view', id: 'today' }, { kind: 'edit', patch: { due: '2025-03-05' } }],
    ['Today without a due', {}, { kind: 'view', id: 'today' }, { kind: 'edit', patch: { due: '2025-03-05' } }],
    ['Important', {}, { kind: 'view', id: 'important' }, { kind: 'edit', patch: { priority: 1 } }],
    ['a new tag is added', { categories: ['home'] }, { kind: 'tag', tag: 'work' }, { kind: 'edit', patch: { categories: ['home', 'work'] } }],
    ['a tag present in another case is not', { categories: ['Work'] }, { kind: 'tag', tag: 'work' }, null],
    ['another list moves it', {}, { kind: 'list', id: 'L2' }, { kind: 'move', listId: 'L2' }],
    ['its own list does nothing', {}, { kind: 'list', id: 'L1' }, null],
  ])('%s', (_name, fields, target, expected) => expect(dropOnSidebar(task(fields), target, now)).toEqual(expected));
});
